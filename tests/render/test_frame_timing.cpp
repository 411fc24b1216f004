// Frame spans, accumulation windows and the frames read at each speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/raw_test_util.h"
#include "orvane/raw_writer.h"
#include "render/frameTiming.h"
#include "render/readFrame.h"

using orvane::Event2D;
using orvane_test::sameEvents;
using orvane_test::ScratchDir;
using render::Speed;

// The rows give every speed in kSpeeds order; the 1x row shows the frame period is 33333 us. The
// span is the period times the speed, cut to whole microseconds: 1/4x gives 33333 / 4 = 8333.25,
// so 8333, and 4x gives 133332. The auto window equals the span up to 1x and stays at one period
// above it.
TEST(FrameTiming, SpanAndAutoAccumulationAtEverySpeed)
{
    struct Case {
        Speed speed;
        const char* label;
        uint64_t span;
        uint64_t autoWindow;
    };
    const std::vector<Case> cases = {
        {{1, 1000}, "1/1000x", 33, 33},     {{1, 100}, "1/100x", 333, 333}, {{1, 10}, "1/10x", 3333, 3333},
        {{1, 4}, "1/4x", 8333, 8333},       {{1, 2}, "1/2x", 16666, 16666}, {{1, 1}, "1x", 33333, 33333},
        {{2, 1}, "2x", 66666, 33333},       {{4, 1}, "4x", 133332, 33333},  {{10, 1}, "10x", 333330, 33333},
        {{100, 1}, "100x", 3333300, 33333},
    };
    // Row i is checked against kSpeeds[i], so a speed added to kSpeeds needs its row at the same
    // place.
    ASSERT_EQ(cases.size(), render::kSpeeds.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(render::kSpeeds[i], c.speed);
        EXPECT_EQ(render::speedLabel(c.speed), c.label);
        EXPECT_EQ(render::frameSpanUs(render::kFramePeriodUs, c.speed), c.span);
        EXPECT_EQ(render::accumulationUs(render::kAutoAccumulation, render::kFramePeriodUs, c.speed),
                  c.autoWindow);
        // A fixed window is the window at every speed.
        EXPECT_EQ(render::accumulationUs(5000, render::kFramePeriodUs, c.speed), 5000u);
    }
    // kNormalSpeed is the index of 1x, the sixth entry of this table.
    EXPECT_EQ(render::kSpeeds[render::kNormalSpeed], (Speed{1, 1}));
    // A video at 60 fps: half the period, and "auto" above 1x is one period.
    EXPECT_EQ(render::frameSpanUs(16666, Speed{1, 1000}), 16u);
    // At 10x the span would be 166660 us, but auto accumulation keeps one 16666 us period.
    EXPECT_EQ(render::accumulationUs(render::kAutoAccumulation, 16666, Speed{10, 1}), 16666u);
}

// 1500 stays in microseconds, while 33333 is shown cut down to 33 ms.
TEST(FrameTiming, AccumulationLabels)
{
    const std::vector<std::pair<uint64_t, std::string>> cases = {
        {render::kAutoAccumulation, "auto"},
        {100, "100 us"},
        {1000, "1 ms"},
        {5000, "5 ms"},
        {10000, "10 ms"},
        {33333, "33 ms"},
        {100000, "100 ms"},
        {1500, "1500 us"},
    };
    for (const auto& [setting, label] : cases) {
        EXPECT_EQ(render::accumulationLabel(setting), label) << setting;
    }
}

// Decimals become fractions: 0.25 is 1/4 and 2.5 is 5/2. A trailing x or X is allowed. Zero,
// negative numbers, a zero denominator, two points, text and a value too small to hold are
// refused.
TEST(FrameTiming, ParseSpeed)
{
    struct Case {
        const char* text;
        bool ok;
        Speed speed;
    };
    const std::vector<Case> cases = {
        {"1", true, {1, 1}},      {"100x", true, {100, 1}}, {"1/1000", true, {1, 1000}},
        {"1/4x", true, {1, 4}},   {"0.25", true, {1, 4}},   {"0.1", true, {1, 10}},
        {"2.5X", true, {5, 2}},   {".5", true, {1, 2}},     {"0", false, {}},
        {"-2", false, {}},        {"", false, {}},          {"x", false, {}},
        {"1/0", false, {}},       {"abc", false, {}},       {"1.2.3", false, {}},
        {"0.0000001", false, {}},
    };
    for (const Case& c : cases) {
        // Starting from {7, 7} shows whether a successful parse writes both fields. After a
        // refusal the value is not checked.
        Speed parsed{7, 7};
        EXPECT_EQ(render::parseSpeed(c.text, parsed), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(parsed.numerator, c.speed.numerator) << c.text;
            EXPECT_EQ(parsed.denominator, c.speed.denominator) << c.text;
        }
    }
}

// A 10 s recording: one event every 100 us, except a quiet second from 4 s to
// 5 s, so that frames can be checked against a plain filter of the events.
class ReadFrame : public ::testing::Test {
protected:
    static constexpr uint64_t kStart = 1000;
    static constexpr uint64_t kEnd = 10000000;

    void SetUp() override
    {
        // kEnd - kStart is 9999000, a multiple of 100, so the last event lands exactly on kEnd.
        for (uint64_t t = kStart; t <= kEnd; t += 100) {
            // The quiet second is half open: nothing from 4000000 up to 4999900, and events start
            // again at 5000000.
            if (t >= 4000000 && t < 5000000) continue;
            // x and y are reduced mod 1280 and mod 720, so every event is on the sensor, and
            // polarity alternates from one event to the next.
            events.emplace_back(static_cast<uint16_t>(t / 100 % 1280), static_cast<uint16_t>(t / 7 % 720),
                                static_cast<uint8_t>(t / 100 % 2), t);
        }
        path = scratch.path("frames.raw");
        ASSERT_TRUE(orvane::writeRawFile(path, events));
    }

    // Half open like a frame's window: an event at `to` belongs to the next frame.
    std::vector<Event2D> between(uint64_t from, uint64_t to) const
    {
        std::vector<Event2D> out;
        for (const Event2D& e : events) {
            if (e.timestamp >= from && e.timestamp < to) out.push_back(e);
        }
        return out;
    }

    ScratchDir scratch;
    std::string path;
    std::vector<Event2D> events;
};

TEST_F(ReadFrame, FramesShowTheirWindowAtEverySpeedUntilTheEnd)
{
    struct Case {
        const char* name;
        Speed speed;
        uint64_t setting;
        // Counts above what the recording holds are fine. At 1x, frame 300 would start at 1000 +
        // 300 * 33333 = 10000900, which is past kEnd, so the loop stops there.
        size_t frames;  // frames read (or all, when the recording ends first)
    };
    const std::vector<Case> cases = {
        {"1x auto: frames tile the recording", {1, 1}, render::kAutoAccumulation, 400},
        {"1/1000x auto: 33 us per frame", {1, 1000}, render::kAutoAccumulation, 3000},
        {"100x auto: the last 33 ms of each 3.3 s span", {100, 1}, render::kAutoAccumulation, 10},
        {"10x auto: the gap shows as an empty frame", {10, 1}, render::kAutoAccumulation, 40},
        {"1x with 1 ms: only the end of each span", {1, 1}, 1000, 400},
        {"1/10x with 33 ms: frames overlap", {1, 10}, 33333, 3000},
        {"2x with 100 ms: frames overlap", {2, 1}, 100000, 200},
        {"1/1000x with 100 us: longer than the span", {1, 1000}, 100, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = orvane::DvsFileReader::createFileReader(path);
        ASSERT_TRUE(reader);
        reader->loadFile();
        uint64_t start = 0;
        reader->getStartTimestamp(start);
        ASSERT_EQ(start, kStart);
        const uint64_t span = render::frameSpanUs(render::kFramePeriodUs, c.speed);
        const uint64_t window = render::accumulationUs(c.setting, render::kFramePeriodUs, c.speed);
        bool sawEmpty = false;
        size_t k = 0;
        // readFrame is called again and again on the same reader, so frame k is only right if
        // every earlier call left the reader at the end of its own frame.
        for (; k < c.frames; ++k) {
            const uint64_t end = kStart + (k + 1) * span;
            // The window is clipped at the recording start. At 1/10x with a 33333 us window, frame
            // 0 ends at 4333, and end - kStart is 3333, so from is 1000.
            const uint64_t from = end - std::min(window, end - kStart);
            const auto frame = render::readFrame(*reader, span, window, kStart);
            // A window that starts after the last event gives an empty result rather than an empty
            // frame.
            if (from > kEnd) {
                EXPECT_FALSE(frame) << "frame " << k << " starts after the last event";
                break;
            }
            ASSERT_TRUE(frame) << "frame " << k;
            ASSERT_TRUE(sameEvents(*frame, between(from, end))) << "frame " << k;
            EXPECT_EQ(reader->getCurrentTimestamp(), end) << "the reader ends at the frame's end";
            // A frame inside the recording can be empty. At 10x, frame 12 covers 4300957 to
            // 4334290, inside the gap.
            sawEmpty = sawEmpty || frame->empty();
        }
        if (c.speed == Speed{10, 1}) {
            EXPECT_TRUE(sawEmpty) << "a 1 s gap holds whole 33 ms windows";
        }
        // At 100x, frame 3 would start at 13334200 - 33333, past kEnd, so only frames 0 to 2 are
        // read.
        if (c.speed == Speed{100, 1}) {
            EXPECT_LT(k, c.frames) << "the end of the recording was reached";
        }
    }
}

TEST_F(ReadFrame, WindowIsClippedAtTheStartOfTheRecording)
{
    auto reader = orvane::DvsFileReader::createFileReader(path);
    reader->loadFile();
    // A 100 ms window on the first 3.3 ms frame of a 1/10x playback: the
    // frame shows everything from the start.
    const auto frame = render::readFrame(*reader, 3333, 100000, kStart);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(sameEvents(*frame, between(kStart, kStart + 3333)));
}
