// A source's filters: settings handed over from another thread, the pixels'
// history ended by a restart or a run that goes back in time, a
// hot-pixel mask learned from the stream's next span, and long runs
// filtered on the chain's threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "filters/FilterChain.h"
#include "sources/SourceFilters.h"

using orvane::Event2D;

namespace {

size_t passed(SourceFilters& f, const std::vector<Event2D>& run)
{
    const SourceFilters::Run r = f.filter(run.data(), run.data() + run.size());
    return size_t(r.last - r.first);
}

filters::FilterSettings refractory(uint64_t us)
{
    filters::FilterSettings s;
    s.refractoryOn = true;
    s.refractoryUs = us;
    return s;
}

}  // namespace

TEST(SourceFilters, NothingOnPassesTheRunItself)
{
    SourceFilters f;
    const std::vector<Event2D> run = {{1, 1, 1, 10}, {2, 2, 0, 20}};
    const SourceFilters::Run r = f.filter(run.data(), run.data() + run.size());
    EXPECT_EQ(r.first, run.data());
    EXPECT_EQ(r.last, run.data() + 2);
    EXPECT_EQ(f.eventsIn(), 0u);  // counted only while filtering
}

TEST(SourceFilters, HistoryEndsOnRestartAndOnARunBackInTime)
{
    SourceFilters f;
    f.setSettings(refractory(1000));
    EXPECT_EQ(passed(f, {{5, 5, 1, 100}}), 1u);
    EXPECT_EQ(passed(f, {{5, 5, 1, 600}}), 0u);  // within the period
    f.restart();
    EXPECT_EQ(passed(f, {{5, 5, 1, 700}}), 1u);
    // A run starting before the last event filtered (a seek back, or
    // overlapping frames) starts afresh.
    EXPECT_EQ(passed(f, {{5, 5, 1, 650}}), 1u);
    EXPECT_EQ(f.eventsIn(), 4u);
    EXPECT_EQ(f.eventsOut(), 3u);
}

TEST(SourceFilters, SensorSizeBoundsTheEvents)
{
    SourceFilters f;
    f.setSettings(refractory(1000));
    f.setSensorSize(8, 8);
    EXPECT_EQ(passed(f, {{7, 7, 1, 1}, {8, 0, 1, 2}}), 1u);
}

TEST(SourceFilters, LearnsTheNextSpanOfTheStream)
{
    SourceFilters f;
    f.setSensorSize(64, 48);
    f.learnHotPixels(1000);
    EXPECT_EQ(f.takeLearnedMask(), nullptr);
    // 50 events of (3, 3) and 20 quiet pixels in [100, 1100); then one more
    // run ends the span.
    std::vector<Event2D> run;
    for (int i = 0; i < 50; ++i) run.emplace_back(3, 3, 1, uint64_t(100 + i));
    for (int i = 0; i < 20; ++i) run.emplace_back(uint16_t(10 + i), 20, 1, uint64_t(200 + i));
    EXPECT_EQ(passed(f, run), run.size());  // learning filters nothing
    EXPECT_EQ(f.takeLearnedMask(), nullptr);
    passed(f, {{9, 9, 1, 1100}});
    const auto mask = f.takeLearnedMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->width(), 64);
    EXPECT_EQ(mask->hotCount(), 1u);
    EXPECT_TRUE(mask->isHot(3, 3));
    EXPECT_EQ(f.takeLearnedMask(), nullptr);  // handed over once
}

TEST(SourceFilters, SettingsFromAnotherThreadWhileFiltering)
{
    // One thread filters runs as a playback or camera thread does while
    // another changes the settings and reads the counts.
    SourceFilters f;
    std::atomic<bool> done{false};
    std::thread events([&] {
        std::vector<Event2D> run;
        for (uint64_t t = 0; !done.load(); t += 1000) {
            run.assign({{uint16_t(t % 1280), 5, 1, t}, {6, 6, 0, t}});
            passed(f, run);
        }
    });
    for (uint64_t us = 1; us < 200; ++us) {
        f.setSettings(refractory(us));
        f.setSensorSize(1280, 720);
        (void)f.eventsIn();
    }
    f.setSettings(refractory(1000));
    const uint64_t before = f.eventsIn();
    while (f.eventsIn() == before) std::this_thread::yield();
    done = true;
    events.join();
    EXPECT_GE(f.eventsIn(), f.eventsOut());
}

TEST(SourceFilters, LongRunsPassWhatOneThreadPasses)
{
    // Runs long enough for the chain's threads (where the machine has two
    // cores), dense around the middle row, where the sensor is split in two
    // bands: the same events pass as through a chain on one thread.
    filters::FilterSettings s;
    s.flipY = true;
    s.refractoryOn = true;
    s.refractoryUs = 300;
    s.activityOn = true;
    s.activityUs = 2000;
    SourceFilters f;
    f.setSettings(s);
    filters::FilterChain oneThread(1280, 720);
    oneThread.setThreads(1);
    oneThread.setSettings(s);
    uint64_t rng = 3;
    uint64_t t = 0;
    std::vector<Event2D> run;
    for (int r = 0; r < 6; ++r) {
        run.clear();
        for (int i = 0; i < 20000; ++i) {
            rng = rng * 6364136223846793005u + 1442695040888963407u;
            t += (rng >> 60) % 3;
            run.emplace_back(uint16_t(600 + (rng >> 20) % 40), uint16_t(340 + (rng >> 40) % 40),
                             uint8_t((rng >> 35) & 1), t);
        }
        const SourceFilters::Run got = f.filter(run.data(), run.data() + run.size());
        std::vector<Event2D> expected = run;
        oneThread.apply(expected);
        ASSERT_EQ(size_t(got.last - got.first), expected.size()) << "run " << r;
        for (size_t i = 0; i < expected.size(); ++i) {
            const Event2D& e = got.first[i];
            ASSERT_TRUE(e.x == expected[i].x && e.y == expected[i].y && e.timestamp == expected[i].timestamp)
                << "run " << r << ", event passed " << i;
        }
        EXPECT_GT(expected.size(), 0u);
        EXPECT_LT(expected.size(), run.size());
    }
}
