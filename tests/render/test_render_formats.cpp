// Rendering recordings of every format: frames at the recording's own size
// (raw EVT files keep the sensor's 1280 x 720 whatever their header says),
// H.264 videos padded to even sides, never scaled; the videos read back by
// ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "driver/raw_test_util.h"
#include "filters/HotPixelMask.h"
#include "formats/EventWriter.h"
#include "formats/openRecording.h"
#include "orvane/raw_writer.h"
#include "render/FrameWriter.h"
#include "render/PngFolderWriter.h"
#include "render/eventColours.h"
#include "render/recordingFrameSize.h"
#include "render/renderRecording.h"
#include "render/videoProbe.h"

using orvane::Event2D;
using orvane::formats::OutputFormat;
using orvane_test::ScratchDir;

namespace {

// One on event at the bottom-right pixel and one off event at the top-left
// pixel of a width x height sensor, at 1000 us, and a last one at 300000 us.
std::vector<Event2D> cornerEvents(int width, int height)
{
    return {Event2D(uint16_t(width - 1), uint16_t(height - 1), 1, 1000), Event2D(0, 0, 0, 1000),
            Event2D(1, 1, 1, 300000)};
}

struct Rendered {
    std::string error;
    cv::Size frameSize;
};

Rendered renderFile(const std::string& input, const std::string& output, const render::FrameLook& look = {})
{
    Rendered r;
    auto opened = orvane::formats::openRecording(input);
    if (!opened.reader) {
        r.error = "cannot open: " + opened.error;
        return r;
    }
    auto& reader = *opened.reader;
    r.frameSize = render::recordingFrameSize(reader);
    uint64_t start = 0, end = 0;
    reader.getStartTimestamp(start);
    reader.getEndTimestamp(end);
    render::RenderSettings settings;
    settings.framesPerSecond = 10;
    const render::RenderPlan plan = render::planRender(settings, start, end);
    auto writer = render::openFrameWriter(output, settings.framesPerSecond, r.frameSize, r.error);
    if (!writer) return r;
    if (render::renderRecording(reader, plan, start, *writer, {}, r.error, look) !=
            render::RenderOutcome::Finished &&
        r.error.empty())
        r.error = "not finished";
    return r;
}

// The first frame of a video, decoded by ffmpeg as 3-byte pixels.
cv::Mat firstFrame(const std::string& path, int width, int height)
{
    const std::string out =
        render_test::runCommand(std::string(ORVANE_FFMPEG) + " -v error -i " + render_test::quoted(path) +
                                " -frames:v 1 -f rawvideo -pix_fmt bgr24 - 2>/dev/null");
    if (out.size() != size_t(width) * size_t(height) * 3) return cv::Mat();
    return cv::Mat(height, width, CV_8UC3, const_cast<char*>(out.data())).clone();
}

bool near(const cv::Vec3b& pixel, const render::PixelColour& colour, int tolerance)
{
    return std::abs(pixel[0] - colour.blue) <= tolerance && std::abs(pixel[1] - colour.green) <= tolerance &&
           std::abs(pixel[2] - colour.red) <= tolerance;
}

}  // namespace

TEST(RenderFormats, FramesHaveTheRecordingsSize)
{
    struct Case {
        const char* name;
        OutputFormat format;
        const char* input;
        int width, height;   // the recording's geometry
        const char* output;  // ".mp4", ".avi" or "" (PNG folder)
        int videoW, videoH;  // what the output holds
    };
    const Case cases[] = {
        {"AEDAT 4 to MP4", OutputFormat::Aedat4, "in.aedat4", 346, 260, ".mp4", 346, 260},
        {"AEDAT 4 to AVI", OutputFormat::Aedat4, "in.aedat4", 346, 260, ".avi", 346, 260},
        {"DAT to PNG", OutputFormat::Dat, "in.dat", 320, 240, "", 320, 240},
        {"HDF5 odd sides to MP4, padded", OutputFormat::Hdf5, "in.h5", 345, 259, ".mp4", 346, 260},
        {"HDF5 odd sides to AVI, as they are", OutputFormat::Hdf5, "in.h5", 345, 259, ".avi", 345, 259},
        {"raw EVT with a small header stays 1280 x 720", OutputFormat::RawEvt3, "in.raw", 640, 480, ".mp4",
         1280, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string input = dir.path(c.input);
        orvane::formats::WriterOptions options;
        options.width = uint16_t(c.width);
        options.height = uint16_t(c.height);
        std::string error;
        ASSERT_TRUE(orvane::formats::writeRecording(input, c.format, cornerEvents(c.width, c.height), options,
                                                    &error))
            << error;
        const std::string output = dir.path(std::string("out") + c.output);
        const Rendered r = renderFile(input, output);
        ASSERT_EQ(r.error, "");
        const bool raw = c.format == OutputFormat::RawEvt3;
        EXPECT_EQ(r.frameSize, raw ? cv::Size(1280, 720) : cv::Size(c.width, c.height));

        cv::Mat first;
        int tolerance = 0;
        if (*c.output == '\0') {
            first = cv::imread(output + "/" + render::PngFolderWriter::frameFileName(0));
        } else {
            render_test::VideoFacts facts;
            ASSERT_TRUE(render_test::probeVideo(output, facts));
            EXPECT_EQ(facts.width, c.videoW);
            EXPECT_EQ(facts.height, c.videoH);
            first = firstFrame(output, c.videoW, c.videoH);
            tolerance = 40;  // lossy codecs
        }
        ASSERT_EQ(first.cols, c.videoW);
        ASSERT_EQ(first.rows, c.videoH);
        // The events at their own pixels: not scaled.
        EXPECT_TRUE(near(first.at<cv::Vec3b>(0, 0), render::kPolarityColours[0], tolerance));
        EXPECT_TRUE(
            near(first.at<cv::Vec3b>(c.height - 1, c.width - 1), render::kPolarityColours[1], tolerance));
        if (c.videoW > c.width) {
            // The padding is background.
            EXPECT_TRUE(
                near(first.at<cv::Vec3b>(c.videoH / 2, c.videoW - 1), render::kBackgroundColour, tolerance));
        }
    }
}

TEST(RenderFormats, FiltersAndColourMappedModesWorkAtTheRecordingsSize)
{
    // A 346 x 260 AEDAT 4 recording drawn as event counts in grey, flipped
    // left to right at its own width, with a hot-pixel mask of its own size.
    constexpr int kW = 346, kH = 260;
    ScratchDir dir;
    const std::string input = dir.path("in.aedat4");
    orvane::formats::WriterOptions options;
    options.width = uint16_t(kW);
    options.height = uint16_t(kH);
    std::string error;
    std::vector<Event2D> events = cornerEvents(kW, kH);
    events.insert(events.begin() + 2, Event2D(10, 20, 1, 1000));  // at a hot pixel
    ASSERT_TRUE(orvane::formats::writeRecording(input, OutputFormat::Aedat4, events, options, &error))
        << error;
    auto mask = std::make_shared<filters::HotPixelMask>(kW, kH);
    mask->setHot(10, 20, true);
    render::FrameLook look;
    look.filters.flipX = true;
    look.filters.hotPixelsOn = true;
    look.filters.hotPixels = mask;
    look.display.mode = render::DisplayMode::Count;
    look.display.colourMap = render::ColourMap::Grey;
    const std::string output = dir.path("frames");
    const Rendered r = renderFile(input, output, look);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.frameSize, cv::Size(kW, kH));
    const cv::Mat first = cv::imread(output + "/" + render::PngFolderWriter::frameFileName(0));
    ASSERT_EQ(first.cols, kW);
    ASSERT_EQ(first.rows, kH);
    const render::PixelColour white{255, 255, 255}, black{0, 0, 0};
    // The corners' events, mirrored at x -> 345 - x: one event each, the
    // frame's largest count.
    EXPECT_TRUE(near(first.at<cv::Vec3b>(kH - 1, 0), white, 0));
    EXPECT_TRUE(near(first.at<cv::Vec3b>(0, kW - 1), white, 0));
    // Where they were, and where the hot pixel's event would have gone.
    EXPECT_TRUE(near(first.at<cv::Vec3b>(kH - 1, kW - 1), black, 0));
    EXPECT_TRUE(near(first.at<cv::Vec3b>(0, 0), black, 0));
    EXPECT_TRUE(near(first.at<cv::Vec3b>(20, kW - 1 - 10), black, 0));
    EXPECT_TRUE(near(first.at<cv::Vec3b>(20, 10), black, 0));
}
