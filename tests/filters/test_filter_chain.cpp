// The filter chain: the stages' order, its counts, the pixels' times kept
// between runs, and changes of settings and sensor size.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "filterTestEvents.h"
#include "filters/FilterChain.h"

using filters_test::At;
using filters_test::describe;
using filters_test::events;
using orvane::Event2D;

namespace {

std::string run(filters::FilterChain& chain, const std::vector<At>& at)
{
    std::vector<Event2D> e = events(at);
    chain.apply(e);
    return describe(e);
}

}  // namespace

TEST(FilterChain, EverythingOffPassesEventsUntouchedEvenOutsideTheSensor)
{
    filters::FilterChain chain(4, 3);
    const std::vector<At> in = {{0, 0, 1}, {9, 9, 2}, {3, 2, 2}};
    EXPECT_EQ(run(chain, in), describe(in));
    EXPECT_EQ(chain.counts().in, 3u);
    EXPECT_EQ(chain.counts().out(), 3u);
}

TEST(FilterChain, RegionIsInSensorCoordinatesBeforeTheFlip)
{
    filters::FilterSettings s;
    s.regionOn = true;
    s.region = {0, 0, 2, 1};  // the two left pixels of the top row
    s.flipX = true;
    filters::FilterChain chain(4, 3);
    chain.setSettings(s);
    // (0, 0) and (1, 0) are kept and then mirrored to (3, 0) and (2, 0).
    EXPECT_EQ(run(chain, {{0, 0, 1}, {3, 0, 2}, {1, 0, 3}, {0, 1, 4}}), describe({{3, 0, 1}, {2, 0, 3}}));
}

TEST(FilterChain, StagesRunInOrderAndAreCounted)
{
    filters::FilterSettings s;
    s.regionOn = true;
    s.region = {0, 0, 10, 10};
    s.flipY = true;
    auto mask = std::make_shared<filters::HotPixelMask>(10, 10);
    mask->setHot(9, 9, true);
    s.hotPixelsOn = true;
    s.hotPixels = mask;
    s.refractoryOn = true;
    s.refractoryUs = 1000;
    s.activityOn = true;
    s.activityUs = 10000;
    s.activityNeighbours = 1;
    filters::FilterChain chain(10, 10);
    chain.setSettings(s);
    const std::vector<At> in = {
        {20, 0, 1},  // outside the region
        {9, 9, 2},   // hot pixel
        {4, 4, 10},  // passes refractory, alone for the background-activity stage
        {4, 4, 20},  // within the refractory period of (4, 4)
        {5, 4, 30},  // supported by (4, 4) at 10
        {9, 9, 40},  // hot pixel
    };
    // Flipped in y: (4, 4) -> (4, 5), (5, 4) -> (5, 5).
    EXPECT_EQ(run(chain, in), describe({{5, 5, 30}}));
    const filters::ChainCounts& c = chain.counts();
    EXPECT_EQ(c.in, 6u);
    EXPECT_EQ(c.afterRegion, 5u);
    EXPECT_EQ(c.afterFlip, 5u);
    EXPECT_EQ(c.afterHotPixels, 3u);
    EXPECT_EQ(c.afterRefractory, 2u);
    EXPECT_EQ(c.afterActivity, 1u);
    chain.clearCounts();
    EXPECT_EQ(chain.counts().in, 0u);
}

TEST(FilterChain, EventsTheRefractoryStageDropsSupportNoNeighbour)
{
    // An event the refractory stage drops is not seen by the next stage, so
    // it supports no neighbour.
    filters::FilterSettings s;
    s.refractoryOn = true;
    s.refractoryUs = 1000;
    s.activityOn = true;
    filters::FilterChain chain(8, 8);
    chain.setSettings(s);
    EXPECT_EQ(run(chain, {{1, 1, 0}, {1, 1, 5000}, {1, 1, 5500}, {2, 1, 15200}}), "");
    // Had (1, 1, 5500) reached it, (2, 1, 15200) would have passed (9,700 us).
}

TEST(FilterChain, KeepsPixelTimesAcrossRunsUntilResetOrChange)
{
    filters::FilterSettings s;
    s.refractoryOn = true;
    s.refractoryUs = 1000;
    filters::FilterChain chain(8, 8);
    chain.setSettings(s);
    EXPECT_EQ(run(chain, {{1, 1, 100}}), describe({{1, 1, 100}}));
    EXPECT_EQ(run(chain, {{1, 1, 200}}), "");
    chain.setSettings(s);  // the same settings: kept
    EXPECT_EQ(run(chain, {{1, 1, 300}}), "");
    chain.reset();
    EXPECT_EQ(run(chain, {{1, 1, 400}}), describe({{1, 1, 400}}));
    s.refractoryUs = 999;  // other settings: forgotten
    chain.setSettings(s);
    EXPECT_EQ(run(chain, {{1, 1, 500}}), describe({{1, 1, 500}}));
    chain.setSensorSize(8, 8);  // the same size: kept
    EXPECT_EQ(run(chain, {{1, 1, 600}}), "");
    chain.setSensorSize(16, 4);  // another size: forgotten
    EXPECT_EQ(run(chain, {{1, 1, 700}}), describe({{1, 1, 700}}));
}

TEST(FilterChain, SensorSizeChangeMovesTheEdges)
{
    filters::FilterSettings s;
    s.flipX = true;
    filters::FilterChain chain(4, 3);
    chain.setSettings(s);
    EXPECT_EQ(run(chain, {{5, 0, 1}, {0, 0, 2}}), describe({{3, 0, 2}}));
    chain.setSensorSize(8, 3);
    EXPECT_EQ(run(chain, {{5, 0, 1}, {0, 0, 2}}), describe({{2, 0, 1}, {7, 0, 2}}));
    auto mask = std::make_shared<filters::HotPixelMask>(8, 3);
    mask->setHot(0, 0, true);
    s.hotPixelsOn = true;
    s.hotPixels = mask;
    chain.setSettings(s);
    EXPECT_EQ(run(chain, {{0, 0, 1}, {1, 0, 2}}), describe({{6, 0, 2}}));
    // A mask of the former size drops nothing any more.
    chain.setSensorSize(4, 3);
    EXPECT_EQ(run(chain, {{0, 0, 1}, {1, 0, 2}}), describe({{3, 0, 1}, {2, 0, 2}}));
}

TEST(FilterChain, CopyLeavesTheInputAndReusesTheOutput)
{
    filters::FilterSettings s;
    s.regionOn = true;
    s.region = {1, 0, 1, 1};
    filters::FilterChain chain(4, 3);
    chain.setSettings(s);
    const std::vector<Event2D> in = events({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}});
    std::vector<Event2D> out;
    out.reserve(16);
    const Event2D* storage = out.data();
    chain.applyCopy(in.data(), in.data() + in.size(), out);
    EXPECT_EQ(describe(out), describe({{1, 0, 2}}));
    EXPECT_EQ(describe(in), describe({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}}));
    EXPECT_EQ(out.data(), storage);
}
