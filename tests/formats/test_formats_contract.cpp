// Every format's reader behaves as the raw reader does on the same events:
// the raw EVT 3.0 file of the events is the reference, and the same calls on
// both readers must give the same answers (times, counts, slices, seeks, the
// end, readNextEvents between slices).
#include <gtest/gtest.h>

#include <limits>

#include "formatsTestSupport.h"
#include "orvane/raw_writer.h"

using namespace formats_test;
using orvane::formats::openRecording;

namespace {

// raw reads the EVT 3.0 reference file and other reads the file in the format under test; each
// owns its reader.
struct Pair {
    std::unique_ptr<orvane::DvsFileReader> raw;
    std::unique_ptr<orvane::DvsFileReader> other;
};

class Contract : public ::testing::TestWithParam<OutputFormat> {
protected:
    // Writes the events as raw EVT 3.0 and in the format under test, and opens both.
    Pair open(const std::vector<Event2D>& events)
    {
        // The reference is always written at 640 x 480.
        const std::string rawPath = dir.path("reference.raw");
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
        // returning void, and open returns a Pair.
        EXPECT_TRUE(orvane::writeRawFile(rawPath, events, 640, 480));
        const std::string path = dir.path(std::string("under-test") + extensionOf(GetParam()));
        writeAs(path, GetParam(), events);
        Pair p;
        p.raw = orvane::DvsFileReader::createFileReader(rawPath);
        auto opened = openRecording(path);
        EXPECT_TRUE(opened.reader) << opened.error;
        p.other = std::move(opened.reader);
        // Only the raw reader gets loadFile(), and only when it was created; the reader from
        // openRecording is used as it is returned.
        if (p.raw) p.raw->loadFile();
        return p;
    }

    // Both pointers must be null or both non-null. ASSERT_EQ here returns only from expectSame, so
    // the test goes on with its next comparison.
    static void expectSame(const std::shared_ptr<std::vector<Event2D>>& a,
                           const std::shared_ptr<std::vector<Event2D>>& b, const std::string& what)
    {
        ASSERT_EQ(a == nullptr, b == nullptr) << what;
        if (a) {
            EXPECT_EQ(*a, *b) << what;
        }
    }

    ScratchDir dir;
};

// Events at 10, 10, 20, 35, 34 (a step back), 36, 100 and 150.
const std::vector<Event2D> kSmall = {{1, 1, 1, 10}, {5, 1, 0, 10}, {2, 2, 1, 20},  {3, 3, 1, 35},
                                     {4, 4, 0, 34}, {5, 5, 1, 36}, {6, 6, 0, 100}, {7, 7, 1, 150}};

TEST_P(Contract, TimesCountsAndSlicesMatchTheRawReader)
{
    // kSmall has a repeated time and a step back; the second set is the larger one from
    // makeEvents(20000).
    for (const auto& events : {kSmall, makeEvents(20000)}) {
        Pair p = open(events);
        ASSERT_TRUE(p.raw && p.other);
        uint64_t a = 0, b = 0;
        p.raw->getStartTimestamp(a);
        p.other->getStartTimestamp(b);
        EXPECT_EQ(a, b);
        p.raw->getEndTimestamp(a);
        p.other->getEndTimestamp(b);
        EXPECT_EQ(a, b);
        EXPECT_EQ(p.raw->getEventCount(), p.other->getEventCount());
        EXPECT_EQ(p.raw->getCurrentTimestamp(), p.other->getCurrentTimestamp());
        // Slices of several lengths from the start, to past the end.
        for (uint64_t length : {uint64_t(1), uint64_t(7), uint64_t(1000), uint64_t(33333)}) {
            ASSERT_TRUE(p.raw->seekTime(0));
            ASSERT_TRUE(p.other->seekTime(0));
            // The cap of 400 ends the loop even if neither reader runs out. Otherwise the loop
            // stops at the first null from either reader, after that null has been compared.
            for (int i = 0; i < 400; ++i) {
                auto x = p.raw->readNextSlice(length);
                auto y = p.other->readNextSlice(length);
                expectSame(x, y, "slice " + std::to_string(i) + " of " + std::to_string(length) + " us");
                // The current time is checked after every slice, so both readers must advance the
                // same way through gaps and empty slices.
                EXPECT_EQ(p.raw->getCurrentTimestamp(), p.other->getCurrentTimestamp());
                if (!x || !y) break;
            }
        }
    }
}

TEST_P(Contract, SeeksMatchTheRawReader)
{
    for (const auto& events : {kSmall, makeEvents(20000)}) {
        Pair p = open(events);
        ASSERT_TRUE(p.raw && p.other);
        uint64_t first = 0, last = 0;
        p.raw->getStartTimestamp(first);
        p.raw->getEndTimestamp(last);
        // 34 and 35 fall on kSmall's step back. 0, last + 1 and the largest uint64_t lie outside
        // the events, where the readers only have to agree on the result, not succeed.
        const uint64_t targets[] = {0,         first,
                                    first + 1, 34,
                                    35,        (first + last) / 2,
                                    last - 1,  last,
                                    last + 1,  std::numeric_limits<uint64_t>::max()};
        for (uint64_t t : targets) {
            const std::string what = "seek to " + std::to_string(t);
            // ASSERT stops the test on a disagreeing seek, before reads from different positions
            // are compared.
            ASSERT_EQ(p.raw->seekTime(t), p.other->seekTime(t)) << what;
            EXPECT_EQ(p.raw->getCurrentTimestamp(), p.other->getCurrentTimestamp()) << what;
            expectSame(p.raw->readNextSlice(5), p.other->readNextSlice(5), what + ", first slice");
            expectSame(p.raw->readNextSlice(500), p.other->readNextSlice(500), what + ", second slice");
        }
    }
}

TEST_P(Contract, ReadNextEventsBetweenSlicesMatchesTheRawReader)
{
    Pair p = open(makeEvents(5000));
    ASSERT_TRUE(p.raw && p.other);
    // The zero-event read comes first, at the start of the recording. Each count is followed by a
    // 100 us slice from wherever the read left off.
    for (uint32_t n : {0u, 1u, 3u, 1000u}) {
        const std::string what = std::to_string(n) + " events";
        expectSame(p.raw->readNextEvents(n), p.other->readNextEvents(n), what);
        EXPECT_EQ(p.raw->getCurrentTimestamp(), p.other->getCurrentTimestamp()) << what;
        expectSame(p.raw->readNextSlice(100), p.other->readNextSlice(100), what + ", then a slice");
    }
    // To the end and beyond: both give empty pointers, also for zero events.
    while (p.raw->readNextEvents(4096)) ASSERT_NE(p.other->readNextEvents(4096), nullptr);
    // Once raw has returned null, other must return null as well.
    EXPECT_EQ(p.other->readNextEvents(4096), nullptr);
    expectSame(p.raw->readNextEvents(0), p.other->readNextEvents(0), "zero events at the end");
}

TEST_P(Contract, AnEmptyRecordingHasNoEventsAndNoSlices)
{
    const std::string path = dir.path(std::string("empty") + extensionOf(GetParam()));
    // The path is computed before the skip, but nothing is written for the raw case.
    if (GetParam() == OutputFormat::RawEvt3) GTEST_SKIP() << "the reference itself";
    writeAs(path, GetParam(), {});
    auto opened = openRecording(path);
    ASSERT_TRUE(opened.reader) << opened.error;
    EXPECT_EQ(opened.reader->getEventCount(), 0u);
    EXPECT_EQ(opened.reader->readNextSlice(1000), nullptr);
    EXPECT_EQ(opened.reader->readNextEvents(10), nullptr);
    // With no events there is nowhere to seek to, so seekTime(0) must fail.
    EXPECT_FALSE(opened.reader->seekTime(0));
}

INSTANTIATE_TEST_SUITE_P(Formats, Contract, ::testing::ValuesIn(kAllOutputs),
                         [](const auto& info) { return formatTestName(info.param); });

}  // namespace
