// orvane-raw render: the output's extension picks MP4, AVI or a PNG folder,
// and the options reach the renderer (read back with ffprobe and ffmpeg).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "driver/raw_test_util.h"
#include "orvane/raw_writer.h"
#include "render/eventColours.h"
#include "render/videoProbe.h"

using orvane_test::entriesOf;
using orvane_test::ScratchDir;
namespace fs = std::filesystem;

namespace {

// Outcome of one tool run: exitCode stays -1 unless the process exited normally, and err holds
// everything the tool wrote to stderr.
struct Result {
    int exitCode = -1;
    std::string err;
};

// Runs the tool through the shell with stderr sent to a file in the scratch directory, then reads
// that file back and deletes it.
Result renderTool(const std::string& args, const ScratchDir& dir)
{
    const std::string errPath = dir.path("stderr.txt");
    const int status =
        std::system((std::string(ORVANE_RAW_TOOL) + " render " + args + " 2>" + errPath).c_str());
    Result r;
    // A run ended by a signal gives -1, so it matches neither the 0 nor the 1 that the tests
    // expect.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errPath);
    r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Deleting the capture file keeps the scratch directory to what the tool and the test made,
    // which the final listing check in FailuresLeaveNothingUnderTheName relies on.
    fs::remove(errPath);
    return r;
}

// One on event every 10 ms for a second at pixels along a diagonal.
std::string diagonalRecording(const ScratchDir& dir)
{
    // Event i sits at x = 10 i, y = 7 i and time 10000 i us, so the last one, i = 99, is at (990,
    // 693) and 990000 us, inside the 1280 x 720 frame.
    std::vector<orvane::Event2D> events;
    for (int i = 0; i < 100; ++i)
        events.emplace_back(uint16_t(10 * i), uint16_t(7 * i), 1, uint64_t(10000 * i));
    const std::string path = dir.path("diagonal.raw");
    // EXPECT rather than ASSERT, because gtest's ASSERT returns void and cannot be used in a
    // function that returns a path.
    EXPECT_TRUE(orvane::writeRawFile(path, events));
    return path;
}

}  // namespace

TEST(RenderTool, VideosHaveTheAskedFramesSizeAndRate)
{
    ScratchDir dir;
    const std::string recording = diagonalRecording(dir);
    // Expected frame counts follow span / speed x fps: for half.avi, 500000 to about 1 s is 0.5 s,
    // giving 5 frames at 10 fps; for fast.mp4, 1 s at speed 2 lasts 0.5 s, giving 5 frames; for
    // slow.avi, 0.1 s at speed 1/4 lasts 0.4 s, giving 8 frames at 20 fps.
    struct Case {
        std::string output;
        std::string options;
        std::string rate;
        long frames;
        std::string codec;
    };
    // The recording spans 0 .. 990000 us.
    const std::vector<Case> cases = {
        {"all.mp4", "", "30/1", 30, "h264"},
        {"all.avi", "--fps 25", "25/1", 25, "mjpeg"},
        {"half.avi", "--from 500000 --fps 10", "10/1", 5, "mjpeg"},
        {"fast.mp4", "--speed 2 --fps 10", "10/1", 5, "h264"},
        {"slow.avi", "--speed 1/4 --fps 20 --to 99999", "20/1", 8, "mjpeg"},
    };
    for (const Case& c : cases) {
        const std::string output = dir.path(c.output);
        const Result r = renderTool(recording + " " + output + " " + c.options, dir);
        ASSERT_EQ(r.exitCode, 0) << c.output << ": " << r.err;
        // Not a terminal: no progress line.
        EXPECT_EQ(r.err, "") << c.output;
        render_test::VideoFacts facts;
        ASSERT_TRUE(render_test::probeVideo(output, facts)) << c.output;
        EXPECT_EQ(facts.width, 1280) << c.output;
        EXPECT_EQ(facts.height, 720) << c.output;
        EXPECT_EQ(facts.frameRate, c.rate) << c.output;
        EXPECT_EQ(facts.frames, c.frames) << c.output;
        EXPECT_EQ(facts.codec, c.codec) << c.output;
    }
}

TEST(RenderTool, FolderOfPngsWithTheEventsInTheirColours)
{
    ScratchDir dir;
    const std::string recording = diagonalRecording(dir);
    const std::string folder = dir.path("frames");
    // 100 ms frames with 10 ms accumulation: frame k shows only the event
    // at 100000 k + 90000 us, number 10 k + 9.
    const Result r = renderTool(recording + " " + folder + " --fps 10 --accumulate 10000", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> names = entriesOf(folder);
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "frame_000000.png");
    EXPECT_EQ(names.back(), "frame_000009.png");
    const auto& on = render::kPolarityColours[1];
    const auto& background = render::kBackgroundColour;
    for (int k = 0; k < 10; ++k) {
        const cv::Mat png = cv::imread(folder + "/" + names[size_t(k)]);
        ASSERT_EQ(png.size(), cv::Size(1280, 720));
        // Checks only this frame's ten events; for k = 2 these are i = 20 to 29, and only i = 29
        // at row 203, column 290 should show the on colour.
        for (int i = 10 * k; i < 10 * k + 10; ++i) {
            const cv::Vec3b p = png.at<cv::Vec3b>(7 * i, 10 * i);
            const bool shown = i == 10 * k + 9;
            // The expected pixels are built as blue, green, red, the channel order that imread
            // returns.
            EXPECT_EQ(p, shown ? cv::Vec3b(on.blue, on.green, on.red)
                               : cv::Vec3b(background.blue, background.green, background.red))
                << "frame " << k << ", event " << i;
        }
    }
}

TEST(RenderTool, FailuresLeaveNothingUnderTheName)
{
    ScratchDir dir;
    const std::string recording = diagonalRecording(dir);
    // A non-empty directory named taken cannot become a PNG folder, and the missing/ paths have no
    // parent directory, so all three runs must fail.
    fs::create_directories(dir.path("taken"));
    std::ofstream(dir.path("taken/x")) << "x";
    for (const std::string& output :
         {dir.path("missing/out.mp4"), dir.path("taken"), dir.path("missing/frames")}) {
        const Result r = renderTool(recording + " " + output, dir);
        EXPECT_EQ(r.exitCode, 1) << output;
        EXPECT_NE(r.err.find("orvane-raw: "), std::string::npos) << output;
    }
    // A range without events.
    const Result empty = renderTool(recording + " " + dir.path("late.avi") + " --from 2000000", dir);
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.err.find("no events"), std::string::npos) << empty.err;
    // Only the recording and taken remain: no late.avi, no missing directory and no stderr.txt.
    EXPECT_EQ(entriesOf(dir.path("")), (std::vector<std::string>{"diagonal.raw", "taken"}));
}
