// Each filter stage alone on hand-made runs: which events pass, in order.
#include <gtest/gtest.h>

#include <vector>

#include "filterTestEvents.h"
#include "filters/BackgroundActivityFilter.h"
#include "filters/FlipFilter.h"
#include "filters/HotPixelFilter.h"
#include "filters/RefractoryFilter.h"
#include "filters/RegionFilter.h"

using filters_test::At;
using filters_test::describe;
using filters_test::events;
using orvane::Event2D;

namespace {

// Copies the events into a buffer, lets the stage filter the range [first, last) in place and
// describes the prefix it keeps; the stage's return value is the new end. The vector is taken by
// value, so each call works on its own copy.
template <typename Stage>
std::string run(Stage&& stage, std::vector<Event2D> in)
{
    // The stage may rewrite events as well as drop them (the flip stage changes coordinates), so
    // the result is read back from this same buffer, not from the input.
    Event2D* first = in.data();
    Event2D* last = stage(first, first + in.size());
    return describe(first, last);
}

}  // namespace

// The region is x, y, width, height, with the far edges excluded: x runs 2..4 because 2 + 3 = 5 is
// out, so (5, 2) is dropped; y runs 1..2, so (3, 0) and (3, 3) are dropped.
TEST(RegionFilter, KeepsEventsInsideTheRectangleInOrder)
{
    // Region x 2..4, y 1..2 (x = 2, y = 1, 3 x 2).
    const filters::Region region{2, 1, 3, 2};
    const std::vector<At> in = {{1, 1, 1}, {2, 1, 2}, {4, 2, 3}, {5, 2, 4}, {3, 0, 5},
                                {3, 3, 6}, {2, 2, 7}, {4, 1, 8}, {0, 0, 9}};
    // Binds the region so keepRegion fits the two-pointer form that run expects.
    const auto keep = [&](Event2D* f, Event2D* l) { return filters::keepRegion(region, f, l); };
    // The four kept events are listed in their input order, so the test also checks that filtering
    // keeps order.
    EXPECT_EQ(run(keep, events(in)), describe({{2, 1, 2}, {4, 2, 3}, {2, 2, 7}, {4, 1, 8}}));
}

TEST(RegionFilter, EdgesOfTheSensorAndEmptyRegions)
{
    struct Case {
        const char* name;
        filters::Region region;
        std::vector<At> kept;
    };
    // Three corners of a 1280 x 720 sensor, plus one event at the largest 16-bit coordinate.
    const std::vector<At> in = {{0, 0, 1}, {1279, 719, 2}, {1279, 0, 3}, {65535, 65535, 4}};
    // The whole-sensor region drops (65535, 65535). The last case expects that event kept, so the
    // region's end 65535 + 1 must not wrap to 0.
    const std::vector<Case> cases = {
        {"whole sensor", {0, 0, 1280, 720}, {{0, 0, 1}, {1279, 719, 2}, {1279, 0, 3}}},
        {"bottom-right pixel", {1279, 719, 1, 1}, {{1279, 719, 2}}},
        {"top-left pixel", {0, 0, 1, 1}, {{0, 0, 1}}},
        {"zero width", {0, 0, 0, 720}, {}},
        {"zero height", {0, 0, 1280, 0}, {}},
        {"up to the largest coordinate", {65535, 65535, 1, 1}, {{65535, 65535, 4}}},
    };
    // Each case builds a fresh buffer from the same input through events(in). SCOPED_TRACE names
    // the case in any failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto keep = [&](Event2D* f, Event2D* l) { return filters::keepRegion(c.region, f, l); };
        EXPECT_EQ(run(keep, events(in)), describe(c.kept));
    }
}

// A flip maps x to width - 1 - x and y to height - 1 - y; for example, x = 1 on width 4 becomes 2,
// and y = 2 on height 3 becomes 0. (4, 0) and (0, 3) lie outside the 4 x 3 sensor and are dropped
// in every case, even with no flip.
TEST(FlipFilter, MirrorsCoordinatesAndDropsEventsOutsideTheSensor)
{
    struct Case {
        const char* name;
        bool flipX;
        bool flipY;
        std::vector<At> out;
    };
    // A 4 x 3 sensor; the last event lies outside it.
    const std::vector<At> in = {{0, 0, 1}, {3, 2, 2}, {1, 2, 3}, {4, 0, 4}, {0, 3, 5}};
    const std::vector<Case> cases = {
        {"none", false, false, {{0, 0, 1}, {3, 2, 2}, {1, 2, 3}}},
        {"x", true, false, {{3, 0, 1}, {0, 2, 2}, {2, 2, 3}}},
        {"y", false, true, {{0, 2, 1}, {3, 0, 2}, {1, 0, 3}}},
        {"both", true, true, {{3, 2, 1}, {0, 0, 2}, {2, 0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto flip = [&](Event2D* f, Event2D* l) {
            // The arguments are the two flags, then the sensor width and height, then the range.
            return filters::flipEvents(c.flipX, c.flipY, 4, 3, f, l);
        };
        EXPECT_EQ(run(flip, events(in)), describe(c.out));
    }
}

TEST(FlipFilter, KeepsPolarityAndTime)
{
    // Brace order is x, y, polarity, timestamp. On a 3 x 2 sensor, flipping both ways sends (1, 1)
    // to (1, 0) and (2, 0) to (0, 1).
    std::vector<Event2D> in = {{1, 1, 0, 7}, {2, 0, 1, 9}};
    Event2D* last = filters::flipEvents(true, true, 3, 2, in.data(), in.data() + 2);
    // ASSERT stops the test before in[0] and in[1] are read if any event was dropped.
    ASSERT_EQ(last - in.data(), 2);
    EXPECT_EQ(in[0].polarity, 0);
    EXPECT_EQ(in[0].timestamp, 7u);
    EXPECT_EQ(in[1].polarity, 1);
    EXPECT_EQ(in[1].timestamp, 9u);
    EXPECT_EQ(describe(in), "1,0,7 0,1,9");
}

// The mask is in unflipped sensor coordinates. setMask receives the same flips and size, so the
// filter drops events where the hot pixel lands after flipping.
TEST(HotPixelFilter, DropsHotPixelsInSensorCoordinatesAfterFlips)
{
    // A 4 x 3 sensor whose pixel (0, 0) is hot: after flipping both ways its
    // events arrive at (3, 2).
    filters::HotPixelMask mask(4, 3);
    mask.setHot(0, 0, true);
    struct Case {
        const char* name;
        bool flipX;
        bool flipY;
        At hotAt;
    };
    const std::vector<Case> cases = {
        {"none", false, false, {0, 0, 0}},
        {"x", true, false, {3, 0, 0}},
        {"y", false, true, {0, 2, 0}},
        {"both", true, true, {3, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new filter for each case, so one case's mask and flips cannot carry into the next.
        filters::HotPixelFilter filter;
        filter.setMask(mask, c.flipX, c.flipY, 4, 3);
        // Hot events are placed between ordinary ones, so the test also checks that dropping them
        // leaves the others in order.
        const std::vector<At> in = {
            {c.hotAt.x, c.hotAt.y, 1}, {1, 1, 2}, {c.hotAt.x, c.hotAt.y, 3}, {2, 1, 4}};
        const auto apply = [&](Event2D* f, Event2D* l) { return filter.apply(f, l); };
        EXPECT_EQ(run(apply, events(in)), describe({{1, 1, 2}, {2, 1, 4}}));
    }
}

// A 5 x 3 mask given to a 4 x 3 sensor is not used at all, so even the hot (0, 0) passes.
TEST(HotPixelFilter, AMaskOfAnotherSizeDropsNothing)
{
    filters::HotPixelMask mask(5, 3);
    mask.setHot(0, 0, true);
    filters::HotPixelFilter filter;
    filter.setMask(mask, false, false, 4, 3);
    const auto apply = [&](Event2D* f, Event2D* l) { return filter.apply(f, l); };
    EXPECT_EQ(run(apply, events({{0, 0, 1}, {3, 2, 2}})), describe({{0, 0, 1}, {3, 2, 2}}));
}

// An event passes when its time minus its own pixel's last passed time is strictly greater than
// the period. 1,100 - 100 = 1,000 is not, so that event is dropped. A pixel's first event passes
// even at time 0, and a time earlier than the last passed one never passes.
TEST(RefractoryFilter, PassesWhenTheLastPassedEventIsMoreThanThePeriodEarlier)
{
    struct Case {
        const char* name;
        std::vector<At> in;
        std::vector<At> passed;
    };
    // Period 1,000 us.
    const std::vector<Case> cases = {
        {"a lone event", {{5, 5, 100}}, {{5, 5, 100}}},
        {"just outside the period", {{5, 5, 100}, {5, 5, 1101}}, {{5, 5, 100}, {5, 5, 1101}}},
        {"exactly the period", {{5, 5, 100}, {5, 5, 1100}}, {{5, 5, 100}}},
        {"equal times", {{5, 5, 100}, {5, 5, 100}}, {{5, 5, 100}}},
        {"other pixels are independent",
         {{5, 5, 100}, {6, 5, 100}, {5, 6, 101}},
         {{5, 5, 100}, {6, 5, 100}, {5, 6, 101}}},
        // The dropped event at 600 does not restart the period: 1,101 is
        // measured from the passed event at 100.
        {"dropped events do not count",
         {{5, 5, 100}, {5, 5, 600}, {5, 5, 1101}},
         {{5, 5, 100}, {5, 5, 1101}}},
        {"an earlier time never passes", {{5, 5, 5000}, {5, 5, 1000}}, {{5, 5, 5000}}},
        {"time zero first", {{0, 0, 0}, {0, 0, 1000}, {0, 0, 1001}}, {{0, 0, 0}, {0, 0, 1001}}},
        {"corners",
         {{0, 0, 1}, {1279, 719, 1}, {1279, 0, 1}, {0, 719, 1}},
         {{0, 0, 1}, {1279, 719, 1}, {1279, 0, 1}, {0, 719, 1}}},
        {"outside the sensor", {{1280, 0, 1}, {0, 720, 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filters::RefractoryFilter filter;
        // The size must be set before apply. Events with x >= 1280 or y >= 720 are dropped.
        filter.resize(1280, 720);
        filter.setPeriod(1000);
        const auto apply = [&](Event2D* f, Event2D* l) { return filter.apply(f, l); };
        EXPECT_EQ(run(apply, events(c.in)), describe(c.passed));
    }
}

// Pixel times persist between apply calls: 500 is within 1,000 us of 100. reset clears them, so
// the next event at 500 passes as a first event.
TEST(RefractoryFilter, RemembersPixelsAcrossRunsUntilReset)
{
    filters::RefractoryFilter filter;
    filter.resize(8, 8);
    filter.setPeriod(1000);
    const auto apply = [&](Event2D* f, Event2D* l) { return filter.apply(f, l); };
    EXPECT_EQ(run(apply, events({{1, 1, 100}})), describe({{1, 1, 100}}));
    EXPECT_EQ(run(apply, events({{1, 1, 500}})), "");
    filter.reset();
    EXPECT_EQ(run(apply, events({{1, 1, 500}})), describe({{1, 1, 500}}));
}

// An event passes when one of its eight neighbours has a most recent event no more than T earlier;
// the bound is inclusive, so 10,100 - 100 = 10,000 passes. The wrap cases check that column 0 and
// column 1279 are not treated as neighbours.
TEST(BackgroundActivityFilter, NeedsARecentNeighbour)
{
    struct Case {
        const char* name;
        std::vector<At> in;
        std::vector<At> passed;
    };
    // T = 10,000 us, N = 1.
    const std::vector<Case> cases = {
        {"a lone event", {{5, 5, 100}}, {}},
        {"a neighbour just inside T", {{5, 5, 100}, {6, 5, 10100}}, {{6, 5, 10100}}},
        {"a neighbour just outside T", {{5, 5, 100}, {6, 5, 10101}}, {}},
        {"equal times", {{5, 5, 100}, {6, 6, 100}}, {{6, 6, 100}}},
        {"its own pixel does not count", {{5, 5, 100}, {5, 5, 200}}, {}},
        {"two pixels away does not count", {{5, 5, 100}, {7, 5, 200}, {5, 7, 300}}, {}},
        {"a later neighbour does not count", {{5, 5, 500}, {6, 5, 400}}, {}},
        // A dropped event still becomes its pixel's most recent event: the
        // first event fails but supports the second, and the second the third.
        {"dropped events support their neighbours",
         {{5, 5, 100}, {5, 6, 200}, {5, 7, 300}},
         {{5, 6, 200}, {5, 7, 300}}},
        // Only a pixel's most recent event counts: the neighbour's event at
        // 100 would be within T of 10,050, but its event at 20,000 replaced it
        // and lies after 10,050.
        {"the neighbour's most recent event", {{4, 5, 100}, {4, 5, 20000}, {5, 5, 10050}}, {}},
        {"top-left corner", {{1, 1, 10}, {0, 0, 20}}, {{0, 0, 20}}},
        {"bottom-right corner", {{1278, 718, 10}, {1279, 719, 20}}, {{1279, 719, 20}}},
        {"top-right corner", {{1278, 1, 10}, {1279, 0, 20}}, {{1279, 0, 20}}},
        {"the left edge does not wrap to the right edge", {{1279, 4, 10}, {0, 5, 20}}, {}},
        {"the right edge does not wrap to the left edge", {{0, 6, 10}, {1279, 5, 20}}, {}},
        {"outside the sensor", {{5, 5, 10}, {1280, 5, 20}, {6, 720, 30}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh filter for each case, so no pixel times carry over from the previous case.
        filters::BackgroundActivityFilter filter;
        filter.resize(1280, 720);
        filter.setWindow(10000);
        filter.setNeighbours(1);
        const auto apply = [&](Event2D* f, Event2D* l) { return filter.apply(f, l); };
        EXPECT_EQ(run(apply, events(c.in)), describe(c.passed));
    }
}

TEST(BackgroundActivityFilter, EachOfTheEightNeighboursSupports)
{
    // setWindow and setNeighbours are not called here, so the test expects the defaults to accept
    // a single neighbour 100 us earlier.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
            filters::BackgroundActivityFilter filter;
            filter.resize(1280, 720);
            const auto apply = [&](Event2D* f, Event2D* l) { return filter.apply(f, l); };
            // dx and dy run -1..1, so the coordinates are 4..6 and the casts never wrap.
            const std::vector<At> in = {{uint16_t(5 + dx), uint16_t(5 + dy), 100}, {5, 5, 200}};
            // Its own pixel (0, 0) does not count.
            EXPECT_EQ(run(apply, events(in)), dx == 0 && dy == 0 ? "" : describe({{5, 5, 200}}));
        }
    }
}

// N is the number of distinct neighbours needed. (4, 4), (5, 4) and (6, 6) all touch (5, 5), so
// (5, 5) passes for N = 1..3 and fails from N = 4.
TEST(BackgroundActivityFilter, CountsNeighboursUpToN)
{
    // Three neighbours of (5, 5) fire, then (5, 5): it passes for N up to 3.
    const std::vector<At> in = {{4, 4, 1}, {5, 4, 2}, {6, 6, 3}, {5, 5, 4}};
    // Eight is the most neighbours a pixel can have, so this loop covers every possible N.
    for (uint32_t n = 0; n <= 8; ++n) {
        SCOPED_TRACE(n);
        filters::BackgroundActivityFilter filter;
        filter.resize(16, 16);
        filter.setWindow(10000);
        filter.setNeighbours(n);
        const auto apply = [&](Event2D* f, Event2D* l) { return filter.apply(f, l); };
        // Left empty for N = 4..8, where no event passes.
        std::string expected;
        if (n == 0) {
            expected = describe(in);  // every event passes
        } else if (n == 1) {
            // (5, 4) has (4, 4); (6, 6) touches neither (4, 4) nor (5, 4).
            expected = describe({{5, 4, 2}, {5, 5, 4}});
        } else if (n <= 3) {
            expected = describe({{5, 5, 4}});
        }
        EXPECT_EQ(run(apply, events(in)), expected);
    }
}

// (1, 1) fails alone but still records its time. Because of that, the diagonal (2, 2) 400 us later
// passes. After reset that record is gone, so (1, 1) at 600 has no support.
TEST(BackgroundActivityFilter, RemembersPixelsAcrossRunsUntilReset)
{
    filters::BackgroundActivityFilter filter;
    filter.resize(8, 8);
    filter.setWindow(1000);
    const auto apply = [&](Event2D* f, Event2D* l) { return filter.apply(f, l); };
    EXPECT_EQ(run(apply, events({{1, 1, 100}})), "");
    EXPECT_EQ(run(apply, events({{2, 2, 500}})), describe({{2, 2, 500}}));
    filter.reset();
    EXPECT_EQ(run(apply, events({{1, 1, 600}})), "");
}
