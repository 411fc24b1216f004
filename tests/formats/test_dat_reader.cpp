// DAT files: with and without the type and size bytes, with and without the
// geometry lines, 32-bit time wraps unwrapped (also for seeks), events
// outside the stated geometry clipped and counted.
#include <gtest/gtest.h>

#include <cstring>

#include "formatsTestSupport.h"

using namespace formats_test;
using orvane::formats::openRecording;

namespace {

// The time fills bytes 0 to 3 and the word bytes 4 to 7, both in host byte order. x starts at bit
// 0, y at bit 14 and p at bit 28, so record(50, 700, 6, 1) has the word 700 + 98304 + 268435456 =
// 268534460.
std::string record(uint32_t t, uint16_t x, uint16_t y, uint8_t p)
{
    const uint32_t w = uint32_t(x) | uint32_t(y) << 14 | uint32_t(p) << 28;
    std::string r(8, '\0');
    std::memcpy(&r[0], &t, 4);
    std::memcpy(&r[4], &w, 4);
    return r;
}

struct Case {
    const char* name;
    std::string header;  // "% " lines
    bool typeBytes;
    uint16_t width, height;  // expected geometry
    uint64_t clipped;        // expected clipped events
};

// Records: times 100, 4294967200 (near the top), 50 (after the wrap), 60; one at x 700.
const std::vector<std::string> kRecords = {record(100, 1, 2, 1), record(4294967200u, 3, 4, 0),
                                           record(50, 700, 6, 1), record(60, 7, 8, 0)};
// A time lower than the one before it counts as one wrap and adds kWrap, so the 50 after
// 4294967200 becomes 4294967346.
const uint64_t kWrap = uint64_t(1) << 32;

// Without width and height lines the geometry is the events' extent: largest x 700 plus one by
// largest y 8 plus one, 701 x 9, with nothing clipped. At 640 x 480 the x 700 record is clipped.
const Case kCases[] = {
    {"StatedGeometry", "% Data file containing CD events\n% Version 2\n% Width 640\n% Height 480\n", true,
     640, 480, 1},
    {"NoGeometryLines", "% Data file containing CD events\n% Version 2\n", true, 701, 9, 0},
    {"NoTypeBytes", "% Data file containing CD events\n% Version 1\n% Width 640\n% Height 480\n", false, 640,
     480, 1},
    {"OlderClassNameLine", "% Data file containing N5Codec7Event2dE events.\n% Version 1\n", false, 701, 9,
     0},
};

class DatFiles : public ::testing::TestWithParam<Case> {};

TEST_P(DatFiles, ReadEveryRecordWithUnwrappedTimes)
{
    ScratchDir dir;
    const Case& c = GetParam();
    // The two type and size bytes go between the header lines and the first record, and only when
    // the case has them.
    std::string bytes = c.header + (c.typeBytes ? std::string("\x0c\x08", 2) : std::string());
    for (const auto& r : kRecords) bytes += r;
    const std::string path = dir.path("a.dat");
    writeBytes(path, bytes);
    auto opened = openRecording(path);
    ASSERT_TRUE(opened.reader) << opened.error;
    auto& r = *opened.reader;
    EXPECT_EQ(r.getWidth(), c.width);
    EXPECT_EQ(r.getHeight(), c.height);
    std::vector<Event2D> expected = {
        {1, 2, 1, 100}, {3, 4, 0, 4294967200u}, {700, 6, 1, kWrap + 50}, {7, 8, 0, kWrap + 60}};
    // Index 2 is the x 700 record.
    if (c.clipped) expected.erase(expected.begin() + 2);
    EXPECT_EQ(readAll(r), expected);
    EXPECT_EQ(r.getEventCount(), expected.size());
    uint64_t last = 0;
    r.getEndTimestamp(last);
    // The end time stays kWrap + 60 whether or not the clipped record is kept.
    EXPECT_EQ(last, kWrap + 60);
    // A seek after the wrap lands after it.
    ASSERT_TRUE(r.seekTime(kWrap + 55));
    // The slice runs from kWrap + 55 to kWrap + 65 and holds only the last record.
    auto slice = r.readNextSlice(10);
    ASSERT_TRUE(slice);
    EXPECT_EQ(*slice, std::vector<Event2D>({{7, 8, 0, kWrap + 60}}));
    const auto header = r.getFormat().header;
    EXPECT_EQ(header.at("time wraps"), "1");
    if (c.clipped) {
        EXPECT_EQ(header.at("clipped events"), std::to_string(c.clipped));
    }
    EXPECT_EQ(r.getFormat().encoding, "DAT");
}

INSTANTIATE_TEST_SUITE_P(Layouts, DatFiles, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DatFilesTrailing, APartialLastRecordIsLeftOut)
{
    ScratchDir dir;
    const std::string path = dir.path("t.dat");
    // The file holds two whole 8-byte records followed by 3 bytes, which is less than a record.
    writeBytes(path, "% Data file containing CD events\n" + std::string("\x0c\x08", 2) + record(5, 1, 1, 1) +
                         record(9, 2, 2, 0) + "\x01\x02\x03");
    auto opened = openRecording(path);
    ASSERT_TRUE(opened.reader) << opened.error;
    EXPECT_EQ(readAll(*opened.reader), std::vector<Event2D>({{1, 1, 1, 5}, {2, 2, 0, 9}}));
    EXPECT_EQ(opened.reader->getFormat().header.at("trailing bytes ignored"), "3");
}

}  // namespace
