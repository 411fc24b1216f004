// Rendering a recording into frames, videos and PNG folders: the frame
// plan, the shared drawing, the writers' outputs read back by ffprobe and
// ffmpeg, and the cancel and failure paths that must leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <opencv2/imgcodecs.hpp>

#include "driver/raw_test_util.h"
#include "orvane/raw_writer.h"
#include "render/FrameWriter.h"
#include "render/H264Mp4Writer.h"
#include "render/PngFolderWriter.h"
#include "render/VideoFileWriter.h"
#include "render/drawEvents.h"
#include "render/eventColours.h"
#include "render/renderRecording.h"
#include "render/videoProbe.h"

using orvane::Event2D;
using orvane_test::entriesOf;
using orvane_test::ScratchDir;
namespace fs = std::filesystem;

namespace {

// Channels are in blue, green, red order, the byte order pixelAt reads.
struct Pixel {
    int b, g, r;
};

constexpr Pixel kBackground = {render::kBackgroundColour.blue, render::kBackgroundColour.green,
                               render::kBackgroundColour.red};
// Index 1 of the polarity colours is the on colour, and addBlock's polarity 1 is drawn with it.
constexpr Pixel kOn = {render::kPolarityColours[1].blue, render::kPolarityColours[1].green,
                       render::kPolarityColours[1].red};
constexpr Pixel kOff = {render::kPolarityColours[0].blue, render::kPolarityColours[0].green,
                        render::kPolarityColours[0].red};

// A 64 x 64 block of one polarity with its top-left corner at (x, y), one
// event per microsecond from t.
void addBlock(std::vector<Event2D>& events, int x, int y, int polarity, uint64_t t)
{
    // Rows are filled one after another, so a block's first 32 rows are its first 2048 events. The
    // whole block is 4096 events, about 4.1 ms, well inside one 100 ms frame.
    for (int dy = 0; dy < 64; ++dy)
        for (int dx = 0; dx < 64; ++dx)
            events.emplace_back(uint16_t(x + dx), uint16_t(y + dy), uint8_t(polarity), t++);
}

// Three frames at 10 frames per second from 1000 us: an on block in the
// first, an off block in the second, an on block in the third.
struct BlockRecording {
    static constexpr uint64_t kStart = 1000;
    std::string path;
    std::vector<Event2D> events;

    // EXPECT rather than ASSERT, because ASSERT cannot be used in a constructor.
    explicit BlockRecording(const ScratchDir& dir) : path(dir.path("blocks.raw"))
    {
        // At 10 fps from kStart, the frames are [1000, 101000), [101000, 201000) and [201000,
        // 301000), one block at the start of each.
        addBlock(events, 100, 100, 1, kStart);
        addBlock(events, 600, 300, 0, kStart + 100000);
        addBlock(events, 1000, 600, 1, kStart + 200000);
        EXPECT_TRUE(orvane::writeRawFile(path, events));
    }
    // Events are added in time order, so the last one is the latest: 201000 + 4095 = 205095.
    uint64_t end() const { return events.back().timestamp; }
};

// Where each frame of BlockRecording has its block: centre and colour.
struct BlockAt {
    int x, y;
    Pixel colour;
};
// Centres are the top-left corners plus 32: (100, 100) becomes (132, 132).
const BlockAt kBlocks[3] = {{132, 132, kOn}, {632, 332, kOff}, {1032, 632, kOn}};

Pixel pixelAt(const unsigned char* bgr, int x, int y)
{
    // The image must be 1280 wide, three bytes per pixel, with rows next to each other. For (132,
    // 132) the offset is (132 * 1280 + 132) * 3 = 507276.
    const unsigned char* p = bgr + (size_t(y) * 1280 + size_t(x)) * 3;
    return {p[0], p[1], p[2]};
}

::testing::AssertionResult near(Pixel actual, Pixel expected, int tolerance)
{
    // Each channel is compared on its own, so a tolerance of 0 asks for an exact match.
    if (std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.r - expected.r) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << actual.b << "," << actual.g << "," << actual.r << ") is not within " << tolerance
           << " of (" << expected.b << "," << expected.g << "," << expected.r << ")";
}

// Frame i shows its own block and neither of the others.
void expectBlockFrame(const unsigned char* bgr, int frame, int tolerance)
{
    for (int b = 0; b < 3; ++b) {
        const Pixel expected = b == frame ? kBlocks[b].colour : kBackground;
        EXPECT_TRUE(near(pixelAt(bgr, kBlocks[b].x, kBlocks[b].y), expected, tolerance))
            << "frame " << frame << ", block " << b;
    }
    // (5, 5) is outside every block, so it must always show the background.
    EXPECT_TRUE(near(pixelAt(bgr, 5, 5), kBackground, tolerance)) << "frame " << frame;
}

// Speed and accumulation keep the RenderSettings defaults.
render::RenderSettings rangeAt(uint64_t fromUs, uint64_t toUs, uint32_t framesPerSecond)
{
    render::RenderSettings settings;
    settings.fromUs = fromUs;
    settings.toUs = toUs;
    settings.framesPerSecond = framesPerSecond;
    return settings;
}

// A missing reader or a writer that will not open gives Failed with the error filled in. By
// default the whole recording is rendered at 10 fps.
render::RenderOutcome renderBlocks(const BlockRecording& recording, const std::string& output,
                                   std::string& error, const render::RenderProgress& progress = {},
                                   render::RenderSettings settings = rangeAt(0, UINT64_MAX, 10))
{
    auto reader = orvane::DvsFileReader::createFileReader(recording.path);
    if (!reader) {
        error = "no reader";
        return render::RenderOutcome::Failed;
    }
    reader->loadFile();
    // The plan is bounded by the first block's start and the last event, so a range wider than the
    // recording is clipped.
    const render::RenderPlan plan = render::planRender(settings, BlockRecording::kStart, recording.end());
    auto writer = render::openFrameWriter(output, settings.framesPerSecond, error);
    if (!writer) return render::RenderOutcome::Failed;
    return render::renderRecording(*reader, plan, BlockRecording::kStart, *writer, progress, error);
}

}  // namespace

TEST(RenderPlan, FramesCoverTheRangeClippedToTheRecording)
{
    struct Case {
        const char* name;
        render::RenderSettings settings;
        uint64_t start, end;
        uint64_t span, accumulation, frames;
    };
    const uint64_t all = UINT64_MAX;
    // Settings are written as from, to, frames per second, speed and accumulation. The frame count
    // is the range divided by the span, rounded up. 1000000 us over 33333 gives 31 frames, and
    // 0..205095 at double speed gives 2 frames of 200000 us. A fixed accumulation of 100 is taken
    // as it is, and a range that misses the recording gives no frames.
    const Case cases[] = {
        {"one second at 30 fps", {0, all, 30, {1, 1}, 0}, 0, 999999, 33333, 33333, 31},
        {"exact multiple of the span", {0, all, 10, {1, 1}, 0}, 0, 299999, 100000, 100000, 3},
        {"range clipped to the events", {0, all, 10, {1, 1}, 0}, 1000, 205095, 100000, 100000, 3},
        {"double speed halves the frames", {0, all, 10, {2, 1}, 0}, 1000, 205095, 200000, 100000, 2},
        {"slow motion", {0, 39999, 25, {1, 10}, 0}, 0, 99999, 4000, 4000, 10},
        {"fixed accumulation", {0, all, 10, {1, 1}, 100}, 0, 99999, 100000, 100, 1},
        {"one event", {0, all, 30, {1, 1}, 0}, 500, 500, 33333, 33333, 1},
        {"range after the recording", {600, all, 30, {1, 1}, 0}, 0, 500, 33333, 33333, 0},
        {"range before the recording", {0, 10, 30, {1, 1}, 0}, 500, 900, 33333, 33333, 0},
    };
    for (const Case& c : cases) {
        const render::RenderPlan plan = render::planRender(c.settings, c.start, c.end);
        EXPECT_EQ(plan.spanUs, c.span) << c.name;
        EXPECT_EQ(plan.accumulationUs, c.accumulation) << c.name;
        EXPECT_EQ(plan.frameCount, c.frames) << c.name;
        if (c.frames > 0) {
            EXPECT_GE(plan.fromUs, c.start) << c.name;
            EXPECT_LE(plan.toUs, c.end) << c.name;
            // toUs is inclusive, so the frames must reach toUs + 1. For 30 fps, 31 * 33333 =
            // 1033323, which covers 1000000.
            EXPECT_GE(plan.fromUs + plan.frameCount * plan.spanUs, plan.toUs + 1) << c.name;
        }
    }
}

TEST(DrawEvents, PolarityColoursLaterEventsWinOutsideSkipped)
{
    // The image is zero filled, so a pixel that was never drawn reads as {0, 0, 0}.
    std::vector<unsigned char> image(size_t(render::kFrameWidth) * render::kFrameHeight * 3, 0);
    const std::vector<Event2D> events = {
        {0, 0, 1, 1},   {1279, 719, 0, 2},  {10, 20, 1, 3}, {10, 20, 0, 4}, {1280, 5, 1, 5},
        {5, 720, 1, 6}, {2047, 2047, 0, 7}, {7, 8, 0, 8},   {7, 8, 1, 9},
    };
    // The row stride is passed in bytes: the width times three.
    render::drawEvents(image.data(), size_t(render::kFrameWidth) * 3, events.data(),
                       events.data() + events.size());
    struct Expect {
        int x, y;
        Pixel colour;
    };
    // (10, 20) was on, then off, and shows off; (7, 8) was the other way round. The black pixels
    // at (1279, 5) and (5, 719) are where events at x = 1280 and y = 720 would land if they were
    // clamped to the edge.
    const Expect expected[] = {{0, 0, kOn},       {1279, 719, kOff},    {10, 20, kOff},     {7, 8, kOn},
                               {5, 5, {0, 0, 0}}, {1279, 5, {0, 0, 0}}, {5, 719, {0, 0, 0}}};
    for (const Expect& e : expected)
        EXPECT_TRUE(near(pixelAt(image.data(), e.x, e.y), e.colour, 0)) << e.x << "," << e.y;
}

TEST(OutputKind, ChosenByExtension)
{
    struct Case {
        const char* path;
        bool known;
        render::OutputKind kind;
    };
    // The extension check ignores case. A name without a known extension, even with a dot in a
    // parent folder, is a PNG folder, while .mkv and an empty path are refused.
    const Case cases[] = {
        {"talk.mp4", true, render::OutputKind::Mp4},     {"/tmp/TALK.MP4", true, render::OutputKind::Mp4},
        {"clip.avi", true, render::OutputKind::Avi},     {"frames/", true, render::OutputKind::PngFolder},
        {"frames", true, render::OutputKind::PngFolder}, {"a.b/frames", true, render::OutputKind::PngFolder},
        {"clip.mkv", false, render::OutputKind::Mp4},    {"", false, render::OutputKind::Mp4},
    };
    for (const Case& c : cases) {
        // kind is only checked when the path was recognised.
        render::OutputKind kind = render::OutputKind::Mp4;
        EXPECT_EQ(render::outputKindFor(c.path, kind), c.known) << c.path;
        if (c.known) {
            EXPECT_EQ(kind, c.kind) << c.path;
        }
    }
}

TEST(RenderRecording, PngFolderHoldsTheExactFrames)
{
    ScratchDir dir;
    const BlockRecording recording(dir);
    std::string error;
    const std::string folder = dir.path("frames");
    ASSERT_EQ(renderBlocks(recording, folder, error), render::RenderOutcome::Finished) << error;
    EXPECT_EQ(entriesOf(folder),
              (std::vector<std::string>{"frame_000000.png", "frame_000001.png", "frame_000002.png"}));
    // The output folder is the only thing added next to the recording.
    EXPECT_EQ(entriesOf(dir.path("")), (std::vector<std::string>{"blocks.raw", "frames"}));
    for (int i = 0; i < 3; ++i) {
        const cv::Mat png = cv::imread(folder + "/" + render::PngFolderWriter::frameFileName(uint64_t(i)));
        ASSERT_EQ(png.cols, 1280);
        ASSERT_EQ(png.rows, 720);
        // pixelAt walks the rows as one buffer, so the decoded image must be continuous.
        ASSERT_TRUE(png.isContinuous());
        // Tolerance 0: PNG keeps the frame exactly.
        expectBlockFrame(png.data, i, 0);
    }
}

TEST(RenderRecording, RangeEndsAtToAndStartsAtFrom)
{
    ScratchDir dir;
    const BlockRecording recording(dir);
    std::string error;
    const std::string folder = dir.path("frames");
    // From the second block to half of it: one frame, the block cut after
    // its first 32 rows (timestamps past toUs are not drawn).
    const render::RenderSettings settings =
        rangeAt(BlockRecording::kStart + 100000, BlockRecording::kStart + 100000 + 32 * 64 - 1, 10);
    ASSERT_EQ(renderBlocks(recording, folder, error, {}, settings), render::RenderOutcome::Finished) << error;
    ASSERT_EQ(entriesOf(folder), (std::vector<std::string>{"frame_000000.png"}));
    const cv::Mat png = cv::imread(folder + "/frame_000000.png");
    EXPECT_TRUE(near(pixelAt(png.data, 632, 320), kOff, 0));
    EXPECT_TRUE(near(pixelAt(png.data, 632, 340), kBackground, 0));
    EXPECT_TRUE(near(pixelAt(png.data, 132, 132), kBackground, 0));
}

class RenderVideo : public ::testing::TestWithParam<const char*> {};

TEST_P(RenderVideo, PlayersReadFrameCountSizeRateAndColours)
{
    ScratchDir dir;
    const BlockRecording recording(dir);
    std::string error;
    const std::string output = dir.path(std::string("blocks.") + GetParam());
    ASSERT_EQ(renderBlocks(recording, output, error), render::RenderOutcome::Finished) << error;
    render_test::VideoFacts facts;
    ASSERT_TRUE(render_test::probeVideo(output, facts)) << output;
    EXPECT_EQ(facts.width, 1280);
    EXPECT_EQ(facts.height, 720);
    EXPECT_EQ(facts.frameRate, "10/1");
    EXPECT_EQ(facts.frames, 3);
    // Adds the codec to the test report, so the result shows which encoder was used.
    RecordProperty("codec", facts.codec);
    for (int i = 0; i < 3; ++i) {
        const std::vector<unsigned char> frame = render_test::decodeFrame(output, i);
        ASSERT_FALSE(frame.empty()) << "frame " << i;
        // Lossy codecs and the colour conversion move colours a little.
        expectBlockFrame(frame.data(), i, 12);
    }
    // Nothing else in the folder: the temporary name is gone.
    EXPECT_EQ(entriesOf(dir.path("")).size(), 2u);
}

// Each container goes through the same probe and decode checks.
INSTANTIATE_TEST_SUITE_P(Containers, RenderVideo, ::testing::Values("mp4", "avi"));

TEST(RenderVideo, Mp4IsH264ForEveryPlayerAndAviIsMotionJpeg)
{
    ScratchDir dir;
    const BlockRecording recording(dir);
    for (const auto& [extension, codec] :
         {std::pair<std::string, std::string>{"mp4", "h264"}, {"avi", "mjpeg"}}) {
        std::string error;
        const std::string output = dir.path("codec." + extension);
        ASSERT_EQ(renderBlocks(recording, output, error), render::RenderOutcome::Finished) << error;
        render_test::VideoFacts facts;
        ASSERT_TRUE(render_test::probeVideo(output, facts));
        EXPECT_EQ(facts.codec, codec) << extension;
        // What every H.264 player decodes: Constrained Baseline (a stream
        // that also keeps to the Main profile's constraints), 4:2:0.
        if (extension == "mp4") {
            EXPECT_EQ(facts.profile, "Constrained Baseline");
            EXPECT_EQ(facts.pixelFormat, "yuv420p");
        }
    }
    // These checks expect an H.264 encoder to be present where the tests run.
    EXPECT_TRUE(render::hasH264Encoder());
}

// The top-level boxes of an MP4 file, in file order ("ftyp", "moov", ...).
std::vector<std::string> mp4Boxes(const std::string& path)
{
    std::vector<std::string> boxes;
    std::ifstream file(path, std::ios::binary);
    unsigned char head[16];
    while (file.read(reinterpret_cast<char*>(head), 8)) {
        uint64_t size =
            (uint64_t(head[0]) << 24) | (uint64_t(head[1]) << 16) | (uint64_t(head[2]) << 8) | head[3];
        boxes.emplace_back(reinterpret_cast<const char*>(head + 4), 4);
        uint64_t header = 8;
        // A size of 1 means a 64-bit size follows, so the header is 16 bytes.
        if (size == 1) {  // a 64-bit size follows the name
            if (!file.read(reinterpret_cast<char*>(head + 8), 8)) break;
            size = 0;
            for (int i = 8; i < 16; ++i) size = (size << 8) | head[i];
            header = 16;
        }
        // A size smaller than its header would seek backwards or stay in place, so the listing
        // ends there.
        if (size < header) break;  // 0 (to the end) or broken
        // The box body is skipped. A 32-byte ftyp box skips 24 bytes to reach the next header.
        file.seekg(std::streamoff(size - header), std::ios::cur);
    }
    return boxes;
}

// H.264 at constant quality keeps the flat colours of a frame almost exactly,
// in the range players expect (a full-range picture read as limited range,
// or the other way round, moves them by ten levels and more). The index
// comes before the pictures, so that players can start on a partial file.
TEST(RenderVideo, Mp4KeepsColoursAndHasItsIndexFirst)
{
    ScratchDir dir;
    const BlockRecording recording(dir);
    std::string error;
    const std::string output = dir.path("index.mp4");
    ASSERT_EQ(renderBlocks(recording, output, error), render::RenderOutcome::Finished) << error;
    for (int i = 0; i < 3; ++i) {
        const std::vector<unsigned char> frame = render_test::decodeFrame(output, i);
        ASSERT_FALSE(frame.empty()) << "frame " << i;
        // This tolerance is tighter than the 12 used for every container.
        expectBlockFrame(frame.data(), i, 4);
    }
    const std::vector<std::string> boxes = mp4Boxes(output);
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_TRUE(moov != boxes.end() && mdat != boxes.end()) << ::testing::PrintToString(boxes);
    // moov, the index, must come before mdat, the pictures.
    EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin()) << ::testing::PrintToString(boxes);
}

// A frame of another size would be read past its end as 1280 x 720: the
// writer refuses it, and what it had written goes.
TEST(RenderVideo, Mp4WriterRefusesAFrameOfAnotherSize)
{
    ScratchDir dir;
    render::H264Mp4Writer writer;
    bool noEncoder = true;
    // noEncoder is set before the call, so the false that follows shows open found an encoder.
    ASSERT_TRUE(writer.open(dir.path("sizes.mp4"), 30, noEncoder)) << writer.error();
    EXPECT_FALSE(noEncoder);
    // cv::Mat takes rows then columns, so 720 by 1280 is the expected frame.
    EXPECT_TRUE(writer.write(cv::Mat(720, 1280, CV_8UC3, cv::Scalar(112, 112, 112))));
    // One has the wrong size and the other the wrong number of channels. Each must be refused with
    // an error that names the expected size.
    for (const cv::Mat& wrong : {cv::Mat(480, 640, CV_8UC3), cv::Mat(720, 1280, CV_8UC1)}) {
        EXPECT_FALSE(writer.write(wrong));
        EXPECT_NE(writer.error().find("1280 x 720"), std::string::npos) << writer.error();
    }
    // discard removes what was written, so the folder ends empty.
    writer.discard();
    EXPECT_TRUE(entriesOf(dir.path("")).empty());
}

TEST(RenderRecording, CancelLeavesNothingBehind)
{
    for (const char* name : {"cancel.mp4", "cancel.avi", "cancelled-frames"}) {
        ScratchDir dir;
        const BlockRecording recording(dir);
        std::string error;
        uint64_t calls = 0;
        // The callback stops the render when it returns false. With the two calls expected here,
        // the second call, with done at 2, must end the render before the third frame.
        const auto stopAfterTwo = [&calls](uint64_t done, uint64_t total) {
            ++calls;
            EXPECT_EQ(total, 3u);
            return done < 2;
        };
        EXPECT_EQ(renderBlocks(recording, dir.path(name), error, stopAfterTwo),
                  render::RenderOutcome::Cancelled)
            << name;
        EXPECT_EQ(calls, 2u) << name;
        // Whatever the output kind, cancelling removes the partial output.
        EXPECT_EQ(entriesOf(dir.path("")), (std::vector<std::string>{"blocks.raw"})) << name;
    }
}

TEST(RenderRecording, UnwritableDestinationsFailWithAReason)
{
    ScratchDir dir;
    const BlockRecording recording(dir);
    fs::create_directories(dir.path("full"));
    // A folder that already holds a file cannot take PNG frames.
    std::ofstream(dir.path("full/keep.txt")) << "x";
    struct Case {
        std::string output;
        std::string reason;  // part of the error
    };
    const Case cases[] = {
        {dir.path("missing/clip.mp4"), "cannot write in the folder"},
        {dir.path("missing/clip.avi"), "cannot write in the folder"},
        {dir.path("missing/frames"), "cannot create a folder"},
        {dir.path("full"), "not an empty folder"},
        {dir.path("clip.webm"), "unknown kind of output"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(renderBlocks(recording, c.output, error), render::RenderOutcome::Failed) << c.output;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.output << ": " << error;
    }
    // Failed outputs create nothing, not even the missing parent folders.
    EXPECT_EQ(entriesOf(dir.path("")), (std::vector<std::string>{"blocks.raw", "full"}));
    EXPECT_EQ(entriesOf(dir.path("full")), (std::vector<std::string>{"keep.txt"}));
}

TEST(RenderRecording, EmptyRangeFails)
{
    ScratchDir dir;
    const BlockRecording recording(dir);
    std::string error;
    // A range that starts after the last event plans no frames.
    const render::RenderSettings settings = rangeAt(recording.end() + 1, UINT64_MAX, 10);
    EXPECT_EQ(renderBlocks(recording, dir.path("none.avi"), error, {}, settings),
              render::RenderOutcome::Failed);
    EXPECT_NE(error.find("time range"), std::string::npos) << error;
    EXPECT_EQ(entriesOf(dir.path("")), (std::vector<std::string>{"blocks.raw"}));
}

// A full disk, made by a file size limit: the writes fail (the video
// library does not say so), the check of the finished file does.
TEST(RenderRecording, FullDiskFailsAndLeavesNothingBehind)
{
    for (const char* name : {"full.mp4", "full.avi", "full-frames"}) {
        ScratchDir dir;
        // Random events: frames that no codec squeezes below the limit.
        BlockRecording recording(dir);
        // A fixed seed gives the same events on every run.
        std::mt19937 random(7);
        recording.events.clear();
        // One event every 20 us for 300 ms is 15000 events spread over three frames.
        for (uint64_t t = BlockRecording::kStart; t < BlockRecording::kStart + 300000; t += 20)
            recording.events.emplace_back(uint16_t(random() % 1280), uint16_t(random() % 720),
                                          uint8_t(random() & 1), t);
        // The constructor wrote the blocks first, so the file is written again, and end() now
        // follows the random events.
        ASSERT_TRUE(orvane::writeRawFile(recording.path, recording.events));
        std::string error;
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // test process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered, so setting it back to the saved value is allowed.
        small.rlim_cur = 2048;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const render::RenderOutcome outcome = renderBlocks(recording, dir.path(name), error);
        // The limit and the handler are restored before any checks, so later files, and the
        // removal of the scratch folder, are not cut short.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        EXPECT_EQ(outcome, render::RenderOutcome::Failed) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_EQ(entriesOf(dir.path("")), (std::vector<std::string>{"blocks.raw"})) << name << ": " << error;
    }
}
