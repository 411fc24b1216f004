// The slice contract of DvsFileReader: windows by the running maximum of the
// times, quiet windows, the end, seeks, and the other reader operations.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "evt3_test_words.h"
#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "raw_test_util.h"
#include "synthetic_stream.h"

using namespace orvane_test;
using orvane::Event2D;

namespace {

// Indexes by the enumerator's integer value, so the array lists names in the order of
// RawEncoding's enumerators.
std::string encodingName(const ::testing::TestParamInfo<orvane::RawEncoding>& info)
{
    const char* names[] = {"Evt3", "Evt2", "Evt21", "Evt21Legacy"};
    return names[int(info.param)];
}

// Timestamps of a slice in file order. The slice must not be null.
std::vector<uint64_t> times(const std::shared_ptr<std::vector<Event2D>>& slice)
{
    std::vector<uint64_t> t;
    for (const auto& e : *slice) t.push_back(e.timestamp);
    return t;
}

// Events at 10, 10, 20, 35, 34 (a step back), 36, 100 and 150, in file order.
class SmallRecording : public ::testing::TestWithParam<orvane::RawEncoding> {
protected:
    // Writes the eight events in the parameter's encoding at 640x480 and loads the file. Each test
    // therefore starts positioned at the first event time, 10.
    void SetUp() override
    {
        events = {{1, 1, 1, 10}, {5, 1, 0, 10}, {2, 2, 1, 20},  {3, 3, 1, 35},
                  {4, 4, 0, 34}, {5, 5, 1, 36}, {6, 6, 0, 100}, {7, 7, 1, 150}};
        path = dir.path("small.raw");
        ASSERT_TRUE(orvane::writeRawFile(path, events, GetParam(), 640, 480));
        reader = orvane::DvsFileReader::createFileReader(path);
        ASSERT_NE(reader, nullptr);
        reader->loadFile();
    }
    ScratchDir dir;
    std::string path;
    std::vector<Event2D> events;
    std::unique_ptr<orvane::DvsFileReader> reader;
};

TEST_P(SmallRecording, StartEndCountAndGeometry)
{
    uint64_t first = 0, last = 0;
    reader->getStartTimestamp(first);
    reader->getEndTimestamp(last);
    EXPECT_EQ(first, 10u);
    EXPECT_EQ(last, 150u);
    EXPECT_EQ(reader->getEventCount(), 8u);
    EXPECT_EQ(reader->getWidth(), 640);
    EXPECT_EQ(reader->getHeight(), 480);
    EXPECT_EQ(reader->getCurrentTimestamp(), 10u);
    EXPECT_GT(reader->getDataSize(), 0u);
}

// Windows are back to back, [start, start + d), starting at 10. An event joins the window holding
// the running maximum of times so far. So 34, read after 35, belongs with [30, 40), because the
// maximum there is already 35.
TEST_P(SmallRecording, SequentialSlicesFollowTheRunningMaximum)
{
    using T = std::vector<uint64_t>;
    EXPECT_EQ(times(reader->readNextSlice(10)), (T{10, 10}));      // [10, 20)
    EXPECT_EQ(times(reader->readNextSlice(10)), (T{20}));          // [20, 30)
    EXPECT_EQ(times(reader->readNextSlice(10)), (T{35, 34, 36}));  // [30, 40): 34 follows 35 in file order
    EXPECT_EQ(reader->getCurrentTimestamp(), 40u);
    for (int i = 0; i < 6; ++i) {  // [40, 100): quiet windows are empty, not the end
        auto quiet = reader->readNextSlice(10);
        ASSERT_NE(quiet, nullptr);
        EXPECT_TRUE(quiet->empty());
    }
    // The window start has advanced to 100 after the six quiet windows, so this one holds only the
    // event at 100.
    EXPECT_EQ(times(reader->readNextSlice(50)), (T{100}));  // [100, 150)
    EXPECT_EQ(times(reader->readNextSlice(1)), (T{150}));   // [150, 151): the last event
    // After the last window, nullptr marks the end, and it keeps doing so on repeated calls.
    EXPECT_EQ(reader->readNextSlice(10), nullptr);          // past the end
    EXPECT_EQ(reader->readNextSlice(10), nullptr);
}

// For each slice length, starting again at the first event must return every event once, in file
// order. 33333 takes them all in a single window.
TEST_P(SmallRecording, EveryEventLandsInExactlyOneSlice)
{
    for (uint64_t d : {1u, 3u, 7u, 33333u}) {
        ASSERT_TRUE(reader->seekTime(10));
        EXPECT_TRUE(sameEvents(readAll(*reader, d), events)) << "slice length " << d;
    }
}

// After a seek, events are skipped until the running maximum reaches the target. A seek to 34
// starts at 35 (34 follows it), and a seek to 36 drops 34 because the maximum there is only 35. A
// seek to 11 gives [11, 21), which holds only 20. A seek to 0 or 101 gives an empty, non-null
// window.
TEST_P(SmallRecording, SeekStartsTheNextSliceWhereTheRunningMaximumReachesIt)
{
    using T = std::vector<uint64_t>;
    struct Seek {
        uint64_t to;
        T slice;
    };
    const Seek seeks[] = {
        {34, {35, 34, 36}}, {35, {35, 34, 36}}, {36, {36}}, {0, {}}, {11, {20}}, {150, {150}}, {101, {}},
    };
    for (const Seek& s : seeks) {
        ASSERT_TRUE(reader->seekTime(s.to)) << s.to;
        // The position reports the seek target itself, not the next event time.
        EXPECT_EQ(reader->getCurrentTimestamp(), s.to);
        auto slice = reader->readNextSlice(10);
        ASSERT_NE(slice, nullptr) << s.to;
        EXPECT_EQ(times(slice), s.slice) << "seek to " << s.to;
    }
}

// Seeking before the first event is allowed: the first window covers the gap and is empty rather
// than the end.
TEST_P(SmallRecording, SeekBeforeTheStartReadsUpToTheFirstEvent)
{
    ASSERT_TRUE(reader->seekTime(0));
    EXPECT_TRUE(reader->readNextSlice(10)->empty());   // [0, 10)
    EXPECT_EQ(reader->readNextSlice(10)->size(), 2u);  // [10, 20)
}

// After one slice the position is 20.
TEST_P(SmallRecording, SeekBeyondTheEndIsRefusedAndKeepsThePosition)
{
    EXPECT_EQ(reader->readNextSlice(10)->size(), 2u);
    EXPECT_FALSE(reader->seekTime(151));
    // The viewer's step back below zero wraps the unsigned position.
    EXPECT_FALSE(reader->seekTime(uint64_t(20) - 33333u));
    EXPECT_FALSE(reader->seekTime(std::numeric_limits<uint64_t>::max()));
    // Refused seeks leave the reader where it was, so reading continues at 20.
    EXPECT_EQ(reader->getCurrentTimestamp(), 20u);
    EXPECT_EQ(times(reader->readNextSlice(10)), (std::vector<uint64_t>{20}));
}

// readNextEvents counts events, not time, and moves the position to the time of the last event
// returned, here 20.
TEST_P(SmallRecording, ReadNextEventsContinuesInFileOrder)
{
    auto a = reader->readNextEvents(3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(times(a), (std::vector<uint64_t>{10, 10, 20}));
    EXPECT_EQ(reader->getCurrentTimestamp(), 20u);
    // The slice window covers [20, 40), but the event at 20 was already returned, so only 35, 34
    // and 36 remain.
    auto b = reader->readNextSlice(20);  // [20, 40): what remains of it
    EXPECT_EQ(times(b), (std::vector<uint64_t>{35, 34, 36}));
    // Asking for more events than remain returns the two that are left. Only the call after that
    // returns nullptr.
    auto c = reader->readNextEvents(100);
    EXPECT_EQ(times(c), (std::vector<uint64_t>{100, 150}));
    EXPECT_EQ(reader->readNextEvents(100), nullptr);
}

TEST_P(SmallRecording, HugeDurationReadsToTheEnd)
{
    // The start plus this duration passes 2^64. The expected result, the whole file in one slice
    // with the end after it, shows that the window end does not wrap.
    auto all = reader->readNextSlice(std::numeric_limits<uint64_t>::max());
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(sameEvents(*all, events));
    EXPECT_EQ(reader->readNextSlice(1), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Encodings, SmallRecording,
                         ::testing::Values(orvane::RawEncoding::Evt3, orvane::RawEncoding::Evt2,
                                           orvane::RawEncoding::Evt21, orvane::RawEncoding::Evt21Legacy),
                         encodingName);

// Seeks anywhere in a file that spans many index entries give the same
// slices as reading from the start.
class LargeRecording : public ::testing::TestWithParam<orvane::RawEncoding> {};

// About 3.6 million events at 3e6 per second for 1.2 s, starting at 5 s. The reference slice is
// found by lower_bound on the event list, which needs the list in time order.
TEST_P(LargeRecording, SeekAnywhereMatchesTheEventList)
{
    ScratchDir dir;
    orvane::testing::SyntheticStreamOptions o;
    o.eventsPerSecond = 3.0e6;
    o.startUs = 5000000;
    const uint64_t durationUs = 1200000;  // several index entries in every encoding
    const std::vector<Event2D> events = orvane::testing::syntheticEvents(o, durationUs);
    const std::string path = dir.path("large.raw");
    ASSERT_TRUE(orvane::writeRawFile(path, events, GetParam()));
    auto reader = orvane::DvsFileReader::createFileReader(path);
    ASSERT_NE(reader, nullptr);
    reader->loadFile();
    ASSERT_EQ(reader->getEventCount(), events.size());
    std::mt19937_64 rng(7);
    const uint64_t d = 33333;
    for (int i = 0; i < 20; ++i) {
        // The offset runs from 0 to durationUs + 1999, so t spans from 1000 µs before the start to
        // about 1000 µs past the duration.
        const uint64_t t = o.startUs - 1000 + rng() % (durationUs + 2000);
        ASSERT_TRUE(reader->seekTime(t)) << t;
        auto slice = reader->readNextSlice(d);
        ASSERT_NE(slice, nullptr);
        auto lo = std::lower_bound(events.begin(), events.end(), t,
                                   [](const Event2D& e, uint64_t v) { return e.timestamp < v; });
        auto hi = std::lower_bound(events.begin(), events.end(), t + d,
                                   [](const Event2D& e, uint64_t v) { return e.timestamp < v; });
        ASSERT_TRUE(sameEvents(*slice, std::vector<Event2D>(lo, hi))) << "seek to " << t;
    }
}

// The first slice is released at the closing brace, so the second reuses its buffer and the data
// pointers match.
TEST_P(LargeRecording, SliceMemoryIsReused)
{
    ScratchDir dir;
    orvane::testing::SyntheticStreamOptions o;
    o.eventsPerSecond = 1.0e6;
    const std::string path = dir.path("reuse.raw");
    ASSERT_TRUE(orvane::writeRawFile(path, orvane::testing::syntheticEvents(o, 200000), GetParam()));
    auto reader = orvane::DvsFileReader::createFileReader(path);
    ASSERT_NE(reader, nullptr);
    reader->loadFile();
    const Event2D* firstData = nullptr;
    {
        auto slice = reader->readNextSlice(33333);
        firstData = slice->data();
    }
    auto next = reader->readNextSlice(33333);
    EXPECT_EQ(next->data(), firstData);
    EXPECT_FALSE(next->empty());
    // A slice still held is not overwritten by the next one.
    const std::vector<Event2D> copy(next->begin(), next->end());
    // The second slice is still held, so the third must get a different buffer and leave the held
    // one unchanged.
    auto third = reader->readNextSlice(33333);
    EXPECT_NE(third->data(), next->data());
    EXPECT_TRUE(sameEvents(*next, copy));
    // A slice may outlive its reader.
    reader.reset();
    // The held slice still holds the same events after the reader is destroyed.
    EXPECT_TRUE(sameEvents(*next, copy));
}

// Evt21Legacy is run only by SmallRecording, not here.
INSTANTIATE_TEST_SUITE_P(Encodings, LargeRecording,
                         ::testing::Values(orvane::RawEncoding::Evt3, orvane::RawEncoding::Evt2,
                                           orvane::RawEncoding::Evt21),
                         encodingName);

TEST(EmptyRecording, HasNoSlicesAndRefusesSeeks)
{
    ScratchDir dir;
    const std::string path = dir.path("empty.raw");
    ASSERT_TRUE(orvane::writeRawFile(path, {}));
    auto reader = orvane::DvsFileReader::createFileReader(path);
    ASSERT_NE(reader, nullptr);
    reader->loadFile();
    // Set to 1 first, so the 0 checks below show the getters wrote their outputs.
    uint64_t first = 1, last = 1;
    reader->getStartTimestamp(first);
    reader->getEndTimestamp(last);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 0u);
    EXPECT_EQ(reader->getEventCount(), 0u);
    EXPECT_EQ(reader->readNextSlice(33333), nullptr);
    // With no events there is no valid seek target, not even 0.
    EXPECT_FALSE(reader->seekTime(0));
    EXPECT_EQ(reader->readNextEvents(10), nullptr);
}

}  // namespace

namespace {

// Random EVT 3.0 words (every type, time lows stepping back, time highs
// falling a little or wrapping) over several index entries: the counts and
// times found while loading, and every seek, agree with a plain decode from
// the start.
TEST(RandomWords, LoadAndSeekAgreeWithAPlainDecode)
{
    Evt3WordOptions options;
    options.addrYFlag = true;
    options.firstTimeHigh = 5;
    const std::string words =
        kEvt3Header + randomEvt3Words(1234, 2500000, {0, 200, 250, 100, 150, 50, 150, 30}, options);
    ScratchDir dir;
    const std::string path = dir.path("random.raw");
    writeBytes(path, words);
    auto reader = orvane::DvsFileReader::createFileReader(path);
    ASSERT_NE(reader, nullptr);
    // The same reader's full decode from the start serves as the reference list.
    const std::vector<Event2D> all = readAll(*reader);
    ASSERT_GT(all.size(), 1000000u);
    uint64_t first = 0, last = 0, maxTime = 0;
    reader->getStartTimestamp(first);
    reader->getEndTimestamp(last);
    for (const auto& e : all) maxTime = std::max(maxTime, e.timestamp);
    EXPECT_EQ(reader->getEventCount(), all.size());
    EXPECT_EQ(first, all.front().timestamp);
    // The end timestamp is the largest time seen, not the time of the last event, because times
    // step back.
    EXPECT_EQ(last, maxTime);

    // The slice [t, t + d) by the running-maximum rule, from the event list.
    auto expectedSlice = [&](uint64_t t, uint64_t d) {
        // Starts at the first event whose time reaches t and stops at the first whose time reaches
        // t + d. Later events that step back below t stay in the slice, which is the
        // running-maximum rule.
        size_t i = 0;
        while (i < all.size() && all[i].timestamp < t) ++i;
        size_t j = i;
        while (j < all.size() && all[j].timestamp < t + d) ++j;
        return std::vector<Event2D>(all.begin() + long(i), all.begin() + long(j));
    };
    std::mt19937_64 pick(99);
    for (int k = 0; k < 40; ++k) {
        // Every fourth seek lands exactly on an event time. The others fall anywhere in [first,
        // last].
        const uint64_t t =
            k % 4 == 0 ? all[pick() % all.size()].timestamp : first + pick() % (last - first + 1);
        const uint64_t d = 1 + pick() % 100000;
        ASSERT_TRUE(reader->seekTime(t));
        auto slice = reader->readNextSlice(d);
        ASSERT_NE(slice, nullptr);
        ASSERT_TRUE(sameEvents(*slice, expectedSlice(t, d))) << "seek to " << t << ", length " << d;
    }
}

}  // namespace
