// The filters against plain implementations of their definitions, on long
// random streams: the stages keep their pixels' times in 32 bits relative to
// a base that moves, lay them out and fetch them as speed asks, and run the
// whole chain in one pass or in bands of rows on threads of their own; none
// of that may change which events pass. The
// streams cross the points where the base moves, go back in time (a little,
// and further than the table reaches), start at 0, near 2^32, near 2^63 and
// near the largest 64-bit time, and come in runs of every length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "filters/BackgroundActivityFilter.h"
#include "filters/FilterChain.h"
#include "filters/PixelTimes.h"
#include "filters/RefractoryFilter.h"

using orvane::Event2D;

namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// The definitions, written plainly: full times, an optional per pixel.
class PlainRefractory {
public:
    PlainRefractory(int width, int height, uint64_t period)
        : width(width), height(height), period(period), last(size_t(width) * size_t(height))
    {
    }
    bool passes(int x, int y, uint64_t t)
    {
        std::optional<uint64_t>& previous = last[size_t(y) * size_t(width) + size_t(x)];
        const bool passed = !previous || (*previous < t && t - *previous > period);
        if (passed) previous = t;
        return passed;
    }

private:
    int width;
    int height;
    uint64_t period;
    std::vector<std::optional<uint64_t>> last;
};

class PlainBackgroundActivity {
public:
    PlainBackgroundActivity(int width, int height, uint64_t window, uint32_t neighbours)
        : width(width),
          height(height),
          window(window),
          neighbours(neighbours),
          last(size_t(width) * size_t(height))
    {
    }
    bool passes(int x, int y, uint64_t t)
    {
        uint32_t support = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                const std::optional<uint64_t>& tp = last[size_t(ny) * size_t(width) + size_t(nx)];
                if (tp && *tp <= t && t - *tp <= window) ++support;
            }
        }
        last[size_t(y) * size_t(width) + size_t(x)] = t;
        return support >= neighbours;
    }
    void setWindow(uint64_t windowUs) { window = windowUs; }

private:
    int width;
    int height;
    uint64_t window;
    uint32_t neighbours;
    std::vector<std::optional<uint64_t>> last;
};

// The chain: region, flips, hot pixels (the mask in sensor coordinates),
// refractory, background activity; events outside the sensor dropped.
class PlainChain {
public:
    PlainChain(int width, int height, const filters::FilterSettings& s)
        : width(width),
          height(height),
          s(s),
          refractory(width, height, s.refractoryUs),
          activity(width, height, s.activityUs, s.activityNeighbours)
    {
    }
    std::vector<Event2D> apply(const std::vector<Event2D>& in)
    {
        if (!s.anyOn()) return in;
        std::vector<Event2D> out;
        for (Event2D e : in) {
            if (s.regionOn && !(e.x >= s.region.x && e.x - s.region.x < s.region.width && e.y >= s.region.y &&
                                e.y - s.region.y < s.region.height)) {
                continue;
            }
            if (e.x >= width || e.y >= height) continue;
            const int sx = e.x, sy = e.y;
            if (s.flipX) e.x = uint16_t(width - 1 - e.x);
            if (s.flipY) e.y = uint16_t(height - 1 - e.y);
            if (s.hotPixelsOn && s.hotPixels && s.hotPixels->width() == width &&
                s.hotPixels->height() == height && s.hotPixels->isHot(sx, sy)) {
                continue;
            }
            if (s.refractoryOn && !refractory.passes(e.x, e.y, e.timestamp)) continue;
            if (s.activityOn && !activity.passes(e.x, e.y, e.timestamp)) continue;
            out.push_back(e);
        }
        return out;
    }

private:
    int width;
    int height;
    filters::FilterSettings s;
    PlainRefractory refractory;
    PlainBackgroundActivity activity;
};

uint64_t next(uint64_t& state)
{
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 11;
}

// How a stream's times move from one event to the next.
struct TimeSteps {
    const char* name;
    uint64_t start;
    uint64_t smallStep;    // most steps: forward 0 .. smallStep
    uint64_t jumpEvery;    // 1 in jumpEvery steps is a jump (0: none)
    uint64_t jumpForward;  // forward 0 .. jumpForward
    uint64_t backEvery;    // 1 in backEvery steps goes back (0: never)
    uint64_t backStep;     // back 0 .. backStep
};

// A stream over a width x height sensor, with some events outside it.
std::vector<Event2D> stream(const TimeSteps& steps, int width, int height, size_t count, uint64_t seed)
{
    std::vector<Event2D> events;
    events.reserve(count);
    uint64_t rng = seed;
    uint64_t t = steps.start;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t r = next(rng);
        uint64_t step = next(rng) % (steps.smallStep + 1);
        if (steps.jumpEvery && r % steps.jumpEvery == 0) step = next(rng) % (steps.jumpForward + 1);
        if (steps.backEvery && (r >> 20) % steps.backEvery == 0) {
            const uint64_t back = next(rng) % (steps.backStep + 1);
            t = t >= back ? t - back : 0;
        } else {
            t = kMax - t >= step ? t + step : kMax;
        }
        // A few events one pixel outside the sensor.
        const uint16_t x = uint16_t(next(rng) % uint64_t(width + 1));
        const uint16_t y = uint16_t(next(rng) % uint64_t(height + (r % 64 == 0 ? 1 : 0)));
        events.emplace_back(x, y, uint8_t(next(rng) & 1), t);
    }
    return events;
}

std::string describe(const std::vector<Event2D>& events)
{
    std::string s;
    for (const Event2D& e : events) {
        s += std::to_string(e.x) + "," + std::to_string(e.y) + "," + std::to_string(int(e.polarity)) + "," +
             std::to_string(e.timestamp) + " ";
    }
    return s;
}

const std::vector<TimeSteps>& timeSteps()
{
    static const std::vector<TimeSteps> all = {
        {"from zero, in order", 0, 3000, 0, 0, 0, 0},
        {"from zero, a little out of order", 0, 3000, 0, 0, 8, 4000},
        // Jumps of up to 2^31 move the base every few of them.
        {"jumps that move the base", 5, 2000, 50, uint64_t(1) << 31, 0, 0},
        {"jumps and steps back", 5, 2000, 50, uint64_t(1) << 31, 16, 30000},
        // Back by up to 2^33: further than the table reaches.
        {"steps back past the table", 1000, 2000, 100, uint64_t(1) << 30, 500, uint64_t(1) << 33},
        {"near 2^32", (uint64_t(1) << 32) - 20000, 3000, 200, uint64_t(1) << 32, 0, 0},
        {"near 2^63", (uint64_t(1) << 63) - 7, 3000, 100, uint64_t(1) << 31, 32, 6000},
        {"up to the largest time", kMax - (uint64_t(1) << 34), 3000, 20, uint64_t(1) << 31, 64, 5000},
        {"equal times", 1000, 1, 0, 0, 0, 0},
        // Many events within a window of each other: neighbours at every
        // distance from its edge; gaps from a few to thousands of windows.
        {"dense, in order", 0, 40, 0, 0, 0, 0},
        {"dense, with gaps", 3, 40, 400, 3000000, 0, 0},
        {"dense, a little out of order", 0, 40, 0, 0, 6, 400},
        {"dense, with gaps and steps back", 3, 40, 400, 300000, 50, 40000},
    };
    return all;
}

// Applies `stage` to the stream in runs of random lengths (reset between
// some runs), against `plain`, and checks the events passed after every run.
template <typename Stage, typename Plain>
void compareInRuns(const std::vector<Event2D>& events, uint64_t seed, Stage&& stage, Plain&& makePlain)
{
    auto plain = makePlain();
    uint64_t rng = seed;
    size_t at = 0;
    while (at < events.size()) {
        const uint64_t r = next(rng);
        const size_t length = std::min(events.size() - at, size_t(r % 4 == 0 ? r % 5 : r % 3000));
        const std::vector<Event2D> in(events.begin() + ptrdiff_t(at),
                                      events.begin() + ptrdiff_t(at + length));
        std::vector<Event2D> expected = plain.apply(in);
        std::vector<Event2D> got = in;
        stage.apply(got);
        if (describe(got) != describe(expected)) {
            size_t i = 0;
            while (i < got.size() && i < expected.size() && describe({got[i]}) == describe({expected[i]}))
                ++i;
            FAIL() << "run of " << length << " events from event " << at << ": passed event " << i << " is "
                   << (i < got.size() ? describe({got[i]}) : "none") << ", expected "
                   << (i < expected.size() ? describe({expected[i]}) : "none");
        }
        at += length;
        if ((r >> 32) % 97 == 0) {
            stage.reset();
            plain = makePlain();
        }
    }
}

// One stage alone as a chain-like object (apply on a vector, reset).
template <typename Filter>
struct Alone {
    Filter& filter;
    void apply(std::vector<Event2D>& e)
    {
        Event2D* first = e.data();
        e.resize(size_t(filter.apply(first, first + e.size()) - first));
    }
    void reset() { filter.reset(); }
};

// A plain stage as a chain-like object.
template <typename Plain>
struct PlainAlone {
    Plain plain;
    int width;
    int height;
    std::vector<Event2D> apply(const std::vector<Event2D>& in)
    {
        std::vector<Event2D> out;
        for (const Event2D& e : in) {
            if (e.x < width && e.y < height && plain.passes(e.x, e.y, e.timestamp)) out.push_back(e);
        }
        return out;
    }
};

constexpr int kWidth = 23;
constexpr int kHeight = 17;
constexpr size_t kEvents = 60000;

}  // namespace

TEST(FilterEquivalence, BackgroundActivityMatchesItsDefinition)
{
    struct Setting {
        uint64_t window;
        uint32_t neighbours;
    };
    const std::vector<Setting> settings = {
        {10000, 1},
        {0, 1},
        {1, 2},
        {25000, 3},
        {10000, 0},
        {10000, 9},
        // Windows of a few microseconds to a tenth of a second: each a
        // different number of steps of a different length.
        {31, 1},
        {32, 1},
        {64, 2},
        {1000, 1},
        {16383, 1},
        {100000, 3},
        // At the table's reach, past it, and far past it.
        {uint64_t(1) << 31, 1},
        {(uint64_t(1) << 31) + 1, 2},
        {uint64_t(1) << 40, 1},
        {kMax, 1},
    };
    uint64_t seed = 1;
    for (const TimeSteps& steps : timeSteps()) {
        for (const Setting& setting : settings) {
            SCOPED_TRACE(std::string(steps.name) + ", T " + std::to_string(setting.window) + ", N " +
                         std::to_string(setting.neighbours));
            const std::vector<Event2D> events = stream(steps, kWidth, kHeight, kEvents / 4, ++seed);
            filters::BackgroundActivityFilter filter;
            filter.resize(kWidth, kHeight);
            filter.setWindow(setting.window);
            filter.setNeighbours(setting.neighbours);
            compareInRuns(events, seed, Alone<filters::BackgroundActivityFilter>{filter}, [&] {
                return PlainAlone<PlainBackgroundActivity>{
                    PlainBackgroundActivity(kWidth, kHeight, setting.window, setting.neighbours), kWidth,
                    kHeight};
            });
        }
    }
}

TEST(FilterEquivalence, BackgroundActivityKeepsItsTimesThroughChangesOfWindow)
{
    // The window changes between runs of one stream (the pixels' times are
    // kept): every event after a change is judged by the new window.
    const std::vector<uint64_t> windows = {10000, 300, 10000, 40, 100000, 1, 5000, uint64_t(1) << 32, 2000};
    uint64_t seed = 300;
    for (const TimeSteps& steps : timeSteps()) {
        SCOPED_TRACE(steps.name);
        const std::vector<Event2D> events = stream(steps, kWidth, kHeight, kEvents / 4, ++seed);
        filters::BackgroundActivityFilter filter;
        filter.resize(kWidth, kHeight);
        filter.setWindow(windows[0]);
        filter.setNeighbours(1);
        PlainAlone<PlainBackgroundActivity> plain{PlainBackgroundActivity(kWidth, kHeight, windows[0], 1),
                                                  kWidth, kHeight};
        Alone<filters::BackgroundActivityFilter> alone{filter};
        const size_t runs = windows.size() * 3;
        for (size_t run = 0; run < runs; ++run) {
            const uint64_t window = windows[run % windows.size()];
            filter.setWindow(window);
            plain.plain.setWindow(window);
            const size_t from = events.size() * run / runs, to = events.size() * (run + 1) / runs;
            const std::vector<Event2D> in(events.begin() + ptrdiff_t(from), events.begin() + ptrdiff_t(to));
            std::vector<Event2D> got = in;
            alone.apply(got);
            ASSERT_EQ(describe(got), describe(plain.apply(in))) << "run " << run << ", T " << window;
        }
    }
}

namespace {

// The refractory stage, then the background-activity stage on the events it
// passes.
struct PlainRefractoryThenActivity {
    PlainRefractory refractory;
    PlainBackgroundActivity activity;
    bool passes(int x, int y, uint64_t t) { return refractory.passes(x, y, t) && activity.passes(x, y, t); }
};

}  // namespace

TEST(FilterEquivalence, RefractoryInFrontOfBackgroundActivityOnItsTimesMatchesBothInTurn)
{
    // One table for both stages: the refractory test reads the times the
    // other stage keeps, whatever the period and window are to each other,
    // each within the table's reach or past it.
    struct Setting {
        uint64_t period;
        uint64_t window;
        uint32_t neighbours;
    };
    const std::vector<Setting> settings = {
        {1000, 10000, 1},
        {0, 0, 1},
        {20000, 3000, 2},
        {700, 31, 1},
        {10000, 10000, 0},
        {uint64_t(1) << 31, 5000, 1},
        {(uint64_t(1) << 31) + 1, 5000, 1},
        {5000, uint64_t(1) << 33, 2},
        {kMax, 1000, 1},
    };
    uint64_t seed = 700;
    for (const TimeSteps& steps : timeSteps()) {
        for (const Setting& setting : settings) {
            SCOPED_TRACE(std::string(steps.name) + ", R " + std::to_string(setting.period) + ", T " +
                         std::to_string(setting.window) + ", N " + std::to_string(setting.neighbours));
            const std::vector<Event2D> events = stream(steps, kWidth, kHeight, kEvents / 4, ++seed);
            filters::BackgroundActivityFilter filter;
            filter.resize(kWidth, kHeight);
            filter.setWindow(setting.window);
            filter.setNeighbours(setting.neighbours);
            filter.setRefractory(true, setting.period);
            compareInRuns(events, seed, Alone<filters::BackgroundActivityFilter>{filter}, [&] {
                return PlainAlone<PlainRefractoryThenActivity>{
                    {PlainRefractory(kWidth, kHeight, setting.period),
                     PlainBackgroundActivity(kWidth, kHeight, setting.window, setting.neighbours)},
                    kWidth,
                    kHeight};
            });
        }
    }
}

TEST(FilterEquivalence, RefractoryMatchesItsDefinition)
{
    const std::vector<uint64_t> periods = {1000, 0, 1, 7000, uint64_t(1) << 31, (uint64_t(1) << 31) + 1,
                                           kMax};
    uint64_t seed = 100;
    for (const TimeSteps& steps : timeSteps()) {
        for (uint64_t period : periods) {
            SCOPED_TRACE(std::string(steps.name) + ", R " + std::to_string(period));
            const std::vector<Event2D> events = stream(steps, kWidth, kHeight, kEvents / 4, ++seed);
            filters::RefractoryFilter filter;
            filter.resize(kWidth, kHeight);
            filter.setPeriod(period);
            compareInRuns(events, seed, Alone<filters::RefractoryFilter>{filter}, [&] {
                return PlainAlone<PlainRefractory>{PlainRefractory(kWidth, kHeight, period), kWidth, kHeight};
            });
        }
    }
}

namespace {

// A chain that filters every other run in place, the others into a copy.
struct InPlaceOrCopy {
    filters::FilterChain& chain;
    std::vector<Event2D> copy;
    bool copying = false;
    void apply(std::vector<Event2D>& e)
    {
        copying = !copying;
        if (!copying) {
            chain.apply(e);
            return;
        }
        const std::vector<Event2D> in = e;
        chain.applyCopy(in.data(), in.data() + in.size(), copy);
        e = copy;
    }
    void reset() { chain.reset(); }
};

// Every combination of the stages over a width x height sensor, in runs of
// random lengths, in place and into a copy, on a chain of `bands` bands
// shared by `threads` threads from runs of 64 events on (shorter runs: all
// on the calling thread).
void compareWholeChain(int width, int height, int bands, int threads, size_t eventsPerStream, uint64_t seed)
{
    auto mask = std::make_shared<filters::HotPixelMask>(width, height);
    uint64_t rng = 77;
    for (int i = 0; i < 20; ++i)
        mask->setHot(int(next(rng) % uint64_t(width)), int(next(rng) % uint64_t(height)), true);
    std::vector<filters::FilterSettings> settings;
    for (int combination = 0; combination < 64; ++combination) {
        filters::FilterSettings s;
        s.regionOn = combination & 1;
        s.region = {2, 1, uint16_t(width - 4), uint16_t(std::max(height - 3, 1))};
        s.flipX = combination & 2;
        s.flipY = combination & 4;
        s.hotPixelsOn = combination & 8;
        s.hotPixels = mask;
        s.refractoryOn = combination & 16;
        s.refractoryUs = 700;
        s.activityOn = combination & 32;
        s.activityUs = 9000;
        s.activityNeighbours = 1 + uint32_t(combination % 3);
        settings.push_back(s);
    }
    // Both stateful stages on one table: periods longer than the window, and
    // each past the table's reach.
    for (const auto& [period, window] : std::vector<std::pair<uint64_t, uint64_t>>{
             {20000, 3000}, {0, 0}, {uint64_t(1) << 32, 9000}, {700, uint64_t(1) << 32}}) {
        filters::FilterSettings s = settings.back();
        s.refractoryUs = period;
        s.activityUs = window;
        settings.push_back(s);
    }
    for (const TimeSteps& steps : timeSteps()) {
        for (const filters::FilterSettings& s : settings) {
            SCOPED_TRACE(std::string(steps.name) + ", stages " + std::to_string(&s - settings.data()) + ", " +
                         std::to_string(width) + " x " + std::to_string(height) + ", " +
                         std::to_string(bands) + " bands");
            const std::vector<Event2D> events = stream(steps, width, height, eventsPerStream, ++seed);
            filters::FilterChain chain(width, height);
            chain.setThreads(threads, 64);
            chain.setBands(bands);
            chain.setSettings(s);
            compareInRuns(events, seed, InPlaceOrCopy{chain, {}, false},
                          [&] { return PlainChain(width, height, s); });
        }
    }
}

}  // namespace

TEST(FilterEquivalence, WholeChainMatchesTheStagesInTurn)
{
    compareWholeChain(kWidth, kHeight, 1, 1, kEvents / 32, 1000);
}

// The sensor split into bands of rows, shared by threads: every row is a
// band's border or next to one on these small sensors, and the events of the
// rows beside a border reach both bands' tables.
TEST(FilterEquivalence, WholeChainInBandsMatchesTheStagesInTurn)
{
    struct Sensor {
        int width;
        int height;
        int bands;
        int threads;
    };
    const std::vector<Sensor> sensors = {
        {kWidth, kHeight, 2, 2},
        {kWidth, kHeight, 3, 3},
        {kWidth, kHeight, 3, 2},
        {kWidth, kHeight, 5, 1},  // bands on the calling thread only
        {kWidth, kHeight, 0, 2},  // as many as the tables' size asks
        {9, 3, 3, 2},             // one row per band
        {7, 2, 3, 2},             // fewer rows than bands: one band per row
    };
    uint64_t seed = 5000;
    for (const Sensor& sensor : sensors) {
        compareWholeChain(sensor.width, sensor.height, sensor.bands, sensor.threads, kEvents / 32, seed);
        seed += 1000;
    }
}

TEST(FilterEquivalence, ChainCountsEachStageOnALongStream)
{
    // The counts of the one-pass chain against each stage applied in turn.
    auto mask = std::make_shared<filters::HotPixelMask>(kWidth, kHeight);
    mask->setHot(3, 4, true);
    mask->setHot(22, 16, true);
    filters::FilterSettings s;
    s.regionOn = true;
    s.region = {1, 0, 21, 17};
    s.flipX = true;
    s.hotPixelsOn = true;
    s.hotPixels = mask;
    s.refractoryOn = true;
    s.refractoryUs = 500;
    s.activityOn = true;
    s.activityUs = 4000;
    const std::vector<Event2D> events = stream(timeSteps()[1], kWidth, kHeight, kEvents, 5);
    // The stages one at a time on a copy, counting after each.
    std::vector<uint64_t> expected;
    for (int stages = 1; stages <= 5; ++stages) {
        filters::FilterSettings partial = s;
        partial.regionOn = stages >= 1;
        partial.flipX = stages >= 2;
        partial.hotPixelsOn = stages >= 3;
        partial.refractoryOn = stages >= 4;
        partial.activityOn = stages >= 5;
        if (stages == 1) {
            // The region alone: events outside the sensor go at the flip.
            uint64_t n = 0;
            for (const Event2D& e : events) n += e.x >= 1 && e.x < 22 && e.y < 17;
            expected.push_back(n);
            continue;
        }
        expected.push_back(PlainChain(kWidth, kHeight, partial).apply(events).size());
    }
    // In one run (threaded with bands) and in runs of 1,000 events.
    for (int bands = 1; bands <= 3; ++bands) {
        for (size_t runLength : {events.size(), size_t(1000)}) {
            SCOPED_TRACE(std::to_string(bands) + " bands, runs of " + std::to_string(runLength));
            filters::FilterChain chain(kWidth, kHeight);
            chain.setThreads(2, 2000);
            chain.setBands(bands);
            chain.setSettings(s);
            uint64_t out = 0;
            for (size_t at = 0; at < events.size(); at += runLength) {
                std::vector<Event2D> run(events.begin() + ptrdiff_t(at),
                                         events.begin() + ptrdiff_t(std::min(events.size(), at + runLength)));
                chain.apply(run);
                out += run.size();
            }
            const filters::ChainCounts& c = chain.counts();
            EXPECT_EQ(c.in, events.size());
            EXPECT_EQ(c.afterRegion, expected[0]);
            EXPECT_EQ(c.afterFlip, expected[1]);
            EXPECT_EQ(c.afterHotPixels, expected[2]);
            EXPECT_EQ(c.afterRefractory, expected[3]);
            EXPECT_EQ(c.afterActivity, expected[4]);
            EXPECT_EQ(c.out(), out);
        }
    }
}

TEST(PixelTimes, MovesItsBaseAndTurnsWideOnlyWhenItMust)
{
    filters::PixelTimes times;
    times.resize(3);
    times.setReach(10000);
    const uint64_t start = uint64_t(1) << 40;
    ASSERT_TRUE(times.prepare(start));
    filters::PixelTimes::Window w = times.window();
    w.cells[0] = w.relative(start);
    // Covered up to 2^32 - 2 past the base: then the base moves, and the
    // cell follows, still at the same full time.
    const uint64_t far = start + (uint64_t(1) << 32);
    EXPECT_FALSE(w.covers(far));
    ASSERT_TRUE(times.prepare(far));
    w = times.window();
    EXPECT_TRUE(w.covers(far));
    EXPECT_EQ(w.cells[0], filters::PixelTimes::kNone);  // fell below the base
    w.cells[1] = w.relative(far);
    EXPECT_FALSE(times.wide());
    // A little back: still covered.
    EXPECT_TRUE(w.covers(far - 1000));
    // Further back than the table reaches: full times, the cell kept aside
    // and the newer one both exact.
    EXPECT_FALSE(w.covers(start));
    EXPECT_FALSE(times.prepare(start));
    ASSERT_TRUE(times.wide());
    EXPECT_TRUE(times.wideCells()[0].set);
    EXPECT_EQ(times.wideCells()[0].time, start);
    EXPECT_TRUE(times.wideCells()[1].set);
    EXPECT_EQ(times.wideCells()[1].time, far);
    EXPECT_FALSE(times.wideCells()[2].set);
    EXPECT_FALSE(times.window().covers(far));
    // A reset starts afresh in 32 bits.
    times.reset();
    EXPECT_TRUE(times.prepare(5));
    EXPECT_FALSE(times.wide());
    // A reach past the table's headroom is measured in full at once.
    times.setReach(uint64_t(1) << 32);
    EXPECT_FALSE(times.prepare(10));
    EXPECT_TRUE(times.wide());
}
