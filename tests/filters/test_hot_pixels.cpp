// Hot pixels: learning a mask from counts, learning it from a recording, and
// the mask as a PNG image.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "driver/raw_test_util.h"
#include "filterTestEvents.h"
#include "filters/HotPixelLearner.h"
#include "filters/hotPixelMaskFile.h"
#include "orvane/raw_writer.h"

using filters_test::At;
using orvane::Event2D;
using orvane_test::ScratchDir;

namespace {

// `n` events of pixel (x, y) from time t on, one a microsecond.
void fire(std::vector<Event2D>& out, uint16_t x, uint16_t y, int n, uint64_t t = 0)
{
    for (int i = 0; i < n; ++i) out.emplace_back(x, y, uint8_t(1), t + uint64_t(i));
}

std::vector<At> hotPixels(const filters::HotPixelMask& mask)
{
    std::vector<At> hot;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (mask.isHot(x, y)) hot.push_back({uint16_t(x), uint16_t(y), 0});
    return hot;
}

}  // namespace

TEST(HotPixelLearner, HotIsMoreThanTenTimesTheMeanOfFiredPixelsAndAtLeast20)
{
    struct Case {
        const char* name;
        int quietPixels;  // pixels with one event each
        int loudCount;    // events of pixel (0, 0)
        bool hot;
    };
    // The mean is over the pixels that fired: (quiet + loud) / (quiet + 1).
    const std::vector<Case> cases = {
        // 9 quiet + 101: mean 11, 101 <= 110.
        {"not more than ten times the mean", 9, 101, false},
        // 20 quiet + 30: mean 50/21 = 2.38; 30 > 23.8.
        {"more than ten times the mean", 20, 30, true},
        // 99 quiet + 19: mean 1.18; 19 > 11.8 but fewer than 20 events.
        {"fewer than 20 events", 99, 19, false},
        // 99 quiet + 20: mean 1.19; 20 > 11.9.
        {"exactly 20 events", 99, 20, true},
        // 11 quiet + 120: mean 131/12 = 10.9; 120 > 109.2 — the boundary is
        // strict: 10 x 131 = 1310 < 120 x 12 = 1440.
        {"just above ten times", 11, 120, true},
        // 1 quiet + 20: mean 10.5; 20 < 105.
        {"a pixel alone among few", 1, 20, false},
        // Only the loud pixel fired: it is its own mean.
        {"the only pixel", 0, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filters::HotPixelLearner learner(16, 16);
        std::vector<Event2D> e;
        fire(e, 0, 0, c.loudCount);
        for (int i = 0; i < c.quietPixels; ++i) fire(e, uint16_t(1 + i % 15), uint16_t(1 + i / 15), 1);
        learner.add(e.data(), e.data() + e.size());
        const filters::HotPixelMask mask = learner.mask();
        EXPECT_EQ(mask.isHot(0, 0), c.hot);
        EXPECT_EQ(mask.hotCount(), c.hot ? 1u : 0u);
    }
}

TEST(HotPixelLearner, EmptyAndOutsideTheSensor)
{
    filters::HotPixelLearner learner(4, 3);
    EXPECT_EQ(learner.mask().hotCount(), 0u);
    EXPECT_EQ(learner.mask().width(), 4);
    std::vector<Event2D> e;
    fire(e, 4, 0, 100);  // outside: not counted
    fire(e, 0, 3, 100);
    learner.add(e.data(), e.data() + e.size());
    EXPECT_EQ(learner.eventsCounted(), 0u);
    EXPECT_EQ(learner.mask().hotCount(), 0u);
}

TEST(HotPixelLearner, LearnsTheSpanOfARecording)
{
    ScratchDir dir;
    const std::string path = dir.path("hot.raw");
    // Pixel (7, 3) fires 50 times in the first second and 20 other pixels
    // once; pixel (9, 9) fires 500 times after the first second.
    std::vector<Event2D> e;
    fire(e, 7, 3, 50, 1000);
    for (uint16_t i = 0; i < 20; ++i)
        e.emplace_back(uint16_t(20 + i), uint16_t(30), uint8_t(0), 2000 + i * 1000);
    fire(e, 9, 9, 500, 1'500'000);
    {
        orvane::RawFileWriter writer;
        ASSERT_TRUE(writer.open(path, orvane::RawEncoding::Evt3, 64, 48));
        writer.write(e);
        ASSERT_TRUE(writer.close());
    }
    auto reader = orvane::DvsFileReader::createFileReader(path);
    ASSERT_TRUE(reader);
    reader->loadFile();
    uint64_t start = 0;
    reader->getStartTimestamp(start);
    const filters::HotPixelMask first = filters::learnHotPixels(*reader, start, 1'000'000);
    EXPECT_EQ(first.width(), 64);
    EXPECT_EQ(first.height(), 48);
    EXPECT_EQ(filters_test::describe(hotPixels(first)), filters_test::describe({{7, 3, 0}}));
    const filters::HotPixelMask later = filters::learnHotPixels(*reader, 1'400'000, 1'000'000);
    EXPECT_EQ(filters_test::describe(hotPixels(later)), "");  // (9, 9) alone is its own mean
    const filters::HotPixelMask all = filters::learnHotPixels(*reader, start, 3'000'000);
    EXPECT_EQ(filters_test::describe(hotPixels(all)), filters_test::describe({{9, 9, 0}}));
}

TEST(HotPixelMaskFile, SavesAndLoadsWhiteForHot)
{
    ScratchDir dir;
    filters::HotPixelMask mask(6, 4);
    mask.setHot(0, 0, true);
    mask.setHot(5, 3, true);
    mask.setHot(2, 1, true);
    std::string error;
    ASSERT_TRUE(filters::saveHotPixelMask(mask, dir.path("mask.png"), error)) << error;
    filters::HotPixelMask loaded;
    ASSERT_TRUE(filters::loadHotPixelMask(dir.path("mask.png"), 6, 4, loaded, error)) << error;
    EXPECT_TRUE(loaded == mask);
    EXPECT_EQ(loaded.hotCount(), 3u);
}

TEST(HotPixelMaskFile, RefusesOtherSizesAndOtherFiles)
{
    ScratchDir dir;
    std::string error;
    ASSERT_TRUE(filters::saveHotPixelMask(filters::HotPixelMask(6, 4), dir.path("mask.png"), error)) << error;
    filters::HotPixelMask loaded(2, 2);
    loaded.setHot(1, 1, true);
    const filters::HotPixelMask before = loaded;
    EXPECT_FALSE(filters::loadHotPixelMask(dir.path("mask.png"), 4, 6, loaded, error));
    EXPECT_NE(error.find("6 x 4"), std::string::npos) << error;
    EXPECT_TRUE(loaded == before);  // unchanged
    std::ofstream(dir.path("text.png")) << "not an image";
    EXPECT_FALSE(filters::loadHotPixelMask(dir.path("text.png"), 6, 4, loaded, error));
    EXPECT_FALSE(filters::loadHotPixelMask(dir.path("missing.png"), 6, 4, loaded, error));
    EXPECT_FALSE(filters::saveHotPixelMask(filters::HotPixelMask(), dir.path("empty.png"), error));
    EXPECT_FALSE(
        filters::saveHotPixelMask(filters::HotPixelMask(6, 4), dir.path("no/such/dir/m.png"), error));
}
