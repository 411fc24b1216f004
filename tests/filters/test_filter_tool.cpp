// orvane-raw's filter options: filter-stats counts each stage on a
// hand-made recording, render draws the filtered events in the chosen mode,
// convert writes the filtered events, and bad values are refused.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "driver/raw_test_util.h"
#include "orvane/raw_writer.h"
#include "render/eventColours.h"

using orvane_test::ScratchDir;

namespace {

struct Result {
    int exitCode = -1;
    std::string out;
};

Result tool(const std::string& args, const ScratchDir& dir)
{
    const std::string outPath = dir.path("stdout.txt");
    const int status =
        std::system((std::string(ORVANE_RAW_TOOL) + " " + args + " >" + outPath + " 2>&1").c_str());
    Result r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(outPath);
    r.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
}

// A pair of neighbours 5 ms apart at (100, 100) and (101, 100), a lone event
// at (500, 300), and a hot pixel (7, 7) firing 100 times, among 30 pixels
// firing once each.
std::string recording(const ScratchDir& dir)
{
    std::vector<orvane::Event2D> e;
    e.emplace_back(100, 100, 1, 1000);
    e.emplace_back(101, 100, 1, 6000);
    e.emplace_back(500, 300, 0, 7000);
    for (int i = 0; i < 100; ++i) e.emplace_back(7, 7, 1, uint64_t(10000 + 100 * i));
    for (int i = 0; i < 30; ++i) e.emplace_back(uint16_t(200 + 10 * i), 600, 1, uint64_t(30000 + 10 * i));
    const std::string path = dir.path("hand.raw");
    EXPECT_TRUE(orvane::writeRawFile(path, e));
    return path;
}

}  // namespace

TEST(FilterTool, FilterStatsCountsEachStage)
{
    ScratchDir dir;
    const std::string raw = recording(dir);
    struct Case {
        std::string options;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", {"events in              133", "background activity    133 (off)"}},
        {"--roi 100,100,2,1", {"region of interest     2\n", "background activity    2 (off)"}},
        // The hot pixel's 100 events are more than 10 x the mean (133 / 33).
        {"--hot-pixels auto",
         {"hot pixels             33\n", "hot pixel count        1\n", "hot pixel 7,7\n"}},
        // Refractory 1,000 us: (7, 7) fires every 100 us, one in 11 passes.
        {"--refractory 1000", {"refractory             43\n"}},
        // Only the second of the pair passes (5 ms after its neighbour).
        {"--baf 10000", {"background activity    1\n"}},
        {"--baf 5000", {"background activity    1\n"}},
        {"--baf 4999", {"background activity    0\n"}},
        {"--baf 10000,2", {"background activity    0\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const Result r = tool("filter-stats " + raw + " " + c.options, dir);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        for (const std::string& line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    }
}

TEST(FilterTool, RenderDrawsTheFilteredEventsInTheMode)
{
    ScratchDir dir;
    const std::string raw = recording(dir);
    // One frame of the first 33 ms: with the region, only (100, 100) and
    // (101, 100); counted, the hot pixel is the brightest.
    struct Case {
        std::string options;
        int x, y;
        render::PixelColour colour;
    };
    const render::PixelColour grey = render::kBackgroundColour;
    const render::PixelColour on = render::kPolarityColours[1];
    const std::vector<Case> cases = {
        {"", 500, 300, render::kPolarityColours[0]},
        {"--roi 100,100,2,1", 500, 300, grey},
        {"--roi 100,100,2,1", 101, 100, on},
        {"--flip-x --roi 100,100,2,1", 1279 - 101, 100, on},
        {"--mode on", 500, 300, grey},
        {"--mode count --colormap grey", 7, 7, {255, 255, 255}},
        {"--mode count --colormap grey", 8, 7, {0, 0, 0}},
        {"--mode count --colormap grey --hot-pixels auto", 7, 7, {0, 0, 0}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.options);
        const std::string out = dir.path("frames" + std::to_string(i));
        const Result r = tool("render " + raw + " " + out + " --to 33000 " + c.options, dir);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const cv::Mat frame = cv::imread(out + "/frame_000000.png");
        ASSERT_FALSE(frame.empty());
        const cv::Vec3b p = frame.at<cv::Vec3b>(c.y, c.x);
        EXPECT_EQ(p[0], c.colour.blue);
        EXPECT_EQ(p[1], c.colour.green);
        EXPECT_EQ(p[2], c.colour.red);
    }
}

TEST(FilterTool, ConvertWritesTheFilteredEvents)
{
    ScratchDir dir;
    const std::string raw = recording(dir);
    // The events written, as orvane-raw csv prints them (x,y,p,t), or their
    // number.
    struct Case {
        std::string options;
        std::string format;
        size_t count;
        std::vector<std::string> lines;  // found in the output's events
    };
    const std::vector<Case> cases = {
        {"", "csv", 133, {"100,100,1,1000", "500,300,0,7000"}},
        {"--roi 100,100,2,1", "csv", 2, {"100,100,1,1000", "101,100,1,6000"}},
        {"--flip-x --flip-y --roi 100,100,2,1", "h5", 2, {"1179,619,1,1000", "1178,619,1,6000"}},
        // Only the second of the pair: 5 ms after its neighbour.
        {"--baf 10000", "aedat4", 1, {"101,100,1,6000"}},
        {"--hot-pixels auto", "raw", 33, {"500,300,0,7000"}},
        {"--refractory 1000", "npy", 43, {"7,7,1,10000", "7,7,1,11100"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.options + " to " + c.format);
        const std::string out = dir.path("converted" + std::to_string(i) + "." + c.format);
        const Result r = tool("convert " + raw + " " + out + " " + c.options, dir);
        ASSERT_EQ(r.exitCode, 0) << r.out;
        const Result events = tool("csv " + out, dir);
        ASSERT_EQ(events.exitCode, 0) << events.out;
        size_t lines = 0;
        for (char ch : events.out) lines += ch == '\n';
        EXPECT_EQ(lines, c.count) << events.out;
        for (const std::string& line : c.lines) {
            EXPECT_NE(events.out.find(line + "\n"), std::string::npos) << events.out;
        }
    }
    // Bad filter values are refused, and display options do not filter.
    for (const std::string options : {"--roi 1,2,3", "--baf 10,9", "--mode count"}) {
        SCOPED_TRACE(options);
        EXPECT_EQ(tool("convert " + raw + " " + dir.path("bad.csv") + " " + options, dir).exitCode, 2);
    }
}

TEST(FilterTool, RefusesBadValues)
{
    ScratchDir dir;
    const std::string raw = recording(dir);
    for (const std::string options :
         {"--roi 1,2,3", "--roi 1,2,0,4", "--roi a,b,c,d", "--baf", "--baf 10,9", "--refractory -5",
          "--mode spectrum", "--mode time-surface:0", "--mode count:lin", "--colormap jet"}) {
        SCOPED_TRACE(options);
        EXPECT_EQ(tool("render " + raw + " " + dir.path("bad") + " " + options, dir).exitCode, 2);
    }
    // Display options do not filter: filter-stats refuses them.
    EXPECT_EQ(tool("filter-stats " + raw + " --mode count", dir).exitCode, 2);
    const Result missing = tool("filter-stats " + raw + " --hot-pixels " + dir.path("none.png"), dir);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("not an image"), std::string::npos) << missing.out;
}
