// Event text files: separators, header lines naming the columns in another
// order, comments, times in microseconds or in seconds, rows that are not
// events.
#include <gtest/gtest.h>

#include "formatsTestSupport.h"

using namespace formats_test;
using orvane::formats::openRecording;

namespace {

// timeUnit is the expected "time unit" entry of getFormat().header.
struct Case {
    const char* name;
    const char* text;
    std::vector<Event2D> events;
    const char* timeUnit;
};

// The third time, 1500000, is written as 1.5 in the seconds cases, which convert it back.
const std::vector<Event2D> kThree = {{1, 2, 1, 10}, {3, 4, 0, 20}, {5, 6, 1, 1500000}};

// In the seconds cases 0.000010 and 1e-5 both give 10. In MinusOnePolarity a polarity of -1 reads
// as 0. In the last case the "oops" row is left out and the size column is ignored.
const Case kCases[] = {
    {"CommaHeader", "t,x,y,p\n10,1,2,1\n20,3,4,0\n1500000,5,6,1\n", kThree, "us"},
    {"SpacesNoHeader", "10 1 2 1\n20 3 4 0\n1500000 5 6 1\n", kThree, "us"},
    {"TabsCrLf", "10\t1\t2\t1\r\n20\t3\t4\t0\r\n1500000\t5\t6\t1\r\n", kThree, "us"},
    {"CommentsAndBlankLines", "# made by hand\n\n10,1,2,1\n# middle\n20,3,4,0\n\n1500000,5,6,1\n", kThree,
     "us"},
    {"NamedColumnsInAnotherOrder", "x,y,polarity,timestamp\n1,2,1,10\n3,4,0,20\n5,6,1,1500000\n", kThree,
     "us"},
    {"SecondsWithDecimalPoint", "0.000010 1 2 1\n0.000020 3 4 0\n1.5 5 6 1\n", kThree, "s (converted to us)"},
    {"SecondsWithExponent", "t x y p\n1e-5 1 2 1\n2e-5 3 4 0\n1.5e0 5 6 1\n", kThree, "s (converted to us)"},
    {"MinusOnePolarity", "10,1,2,1\n20,3,4,-1\n1500000,5,6,1\n", kThree, "us"},
    {"ExtraColumnsAndABadRow", "t,x,y,p,size\n10,1,2,1,9\noops\n20,3,4,0,9\n1500000,5,6,1,9\n", kThree, "us"},
};

class CsvFiles : public ::testing::TestWithParam<Case> {};

TEST_P(CsvFiles, GiveTheEvents)
{
    ScratchDir dir;
    const std::string path = dir.path("a.csv");
    writeBytes(path, GetParam().text);
    auto opened = openRecording(path);
    ASSERT_TRUE(opened.reader) << opened.error;
    EXPECT_EQ(readAll(*opened.reader), GetParam().events);
    // getEventCount must agree with what readAll gives, so rows that are not events are not
    // counted.
    EXPECT_EQ(opened.reader->getEventCount(), GetParam().events.size());
    EXPECT_EQ(opened.reader->getFormat().header.at("time unit"), GetParam().timeUnit);
}

INSTANTIATE_TEST_SUITE_P(Texts, CsvFiles, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Seeks and jumps past the reader's checkpoints (one every 1024 rows) land on the right row.
TEST(CsvLarge, SeeksAcrossCheckpoints)
{
    ScratchDir dir;
    const auto events = makeEvents(5000);
    const std::string path = dir.path("big.csv");
    writeAs(path, OutputFormat::Csv, events);
    auto opened = openRecording(path);
    ASSERT_TRUE(opened.reader) << opened.error;
    auto& r = *opened.reader;
    // 1024 sits on a checkpoint, 2047 just before the next one at 2048, 3 inside the first block,
    // and 4000 past the third checkpoint at 3072.
    for (size_t i : {size_t(4000), size_t(1024), size_t(3), size_t(2047)}) {
        ASSERT_TRUE(r.seekTime(events[i].timestamp));
        auto some = r.readNextEvents(2);
        ASSERT_TRUE(some);
        // The first event at that time.
        size_t first = i;
        while (first > 0 && events[first - 1].timestamp == events[i].timestamp) --first;
        // The comparison is with events[first] rather than events[i], because when several events
        // share events[i]'s time the seek must land on the earliest of them.
        EXPECT_EQ((*some)[0], events[first]) << "row " << i;
    }
}

}  // namespace
