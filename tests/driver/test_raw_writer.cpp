// Files written by the driver's writers read back exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "raw_test_util.h"
#include "synthetic_stream.h"

using namespace orvane_test;
using orvane::Event2D;
using orvane::RawEncoding;

namespace {

// A named list of events to write and read back unchanged.
struct RoundTripCase {
    const char* name;
    std::vector<Event2D> events;
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

// 2^24 and 2^34, the time wrap points that several cases cross.
constexpr uint64_t k24 = uint64_t(1) << 24;
constexpr uint64_t k34 = uint64_t(1) << 34;

std::vector<RoundTripCase> roundTripCases()
{
    // About 240000 events at 80e6 per second over 3000 µs. The sparse stream has about 20000
    // events over 1 s and begins 0.3 s before 2^24.
    orvane::testing::SyntheticStreamOptions dense;
    dense.eventsPerSecond = 80e6;
    dense.seed = 2;
    orvane::testing::SyntheticStreamOptions sparse;
    sparse.eventsPerSecond = 20000;
    sparse.startUs = k24 - 300000;  // runs across a 24-bit wrap
    // Hand-made cases cover a first time 50 wraps in followed by a jump of 40 wraps, times across
    // 2^34, small steps back, an exact duplicate, x falling within one row, and the largest
    // coordinate 2047. Polarity values 2 and 255 must also come back as written.
    return {
        {"dense_rows", orvane::testing::syntheticEvents(dense, 3000)},
        {"sparse_across_24_bit_wrap", orvane::testing::syntheticEvents(sparse, 1000000)},
        {"starts_many_wraps_in",
         {{1, 2, 1, 50 * k24 + 17}, {3, 4, 0, 50 * k24 + 18}, {5, 6, 1, 90 * k24 + 4095}}},
        {"across_34_bit_wrap", {{1, 1, 1, k34 - 2}, {2, 2, 0, k34 + 3}, {3, 3, 1, 3 * k34 + 64}}},
        {"small_steps_back", {{1, 1, 1, 5000}, {2, 1, 1, 4990}, {3, 1, 1, 5000}, {4, 1, 1, 4999}}},
        {"same_pixel_twice", {{7, 7, 1, 100}, {7, 7, 1, 100}, {8, 7, 1, 100}}},
        {"descending_x_in_a_row", {{30, 1, 1, 9}, {20, 1, 1, 9}, {10, 1, 1, 9}, {11, 1, 1, 9}}},
        {"row_longer_than_a_vector",
         [] {
             // x from 100 to 179, skipping the 12 values with x % 7 == 3, leaves 68 events at one
             // time, with gaps in the row.
             std::vector<Event2D> v;
             for (uint16_t x = 100; x < 180; ++x)
                 if (x % 7 != 3) v.emplace_back(x, 9, 0, 77);
             return v;
         }()},
        {"corners", {{0, 0, 0, 0}, {2047, 0, 1, 1}, {0, 2047, 1, 1}, {2047, 2047, 0, 2}}},
        {"polarity_above_one", {{1, 1, 2, 10}, {2, 1, 255, 10}}},
    };
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<RoundTripCase, RawEncoding>>& info)
{
    const char* names[] = {"Evt3", "Evt2", "Evt21", "Evt21Legacy"};
    return std::string(std::get<0>(info.param).name) + "_" + names[int(std::get<1>(info.param))];
}

// Combine runs each of the ten cases in each of the four encodings.
class WriterRoundTrip : public ::testing::TestWithParam<std::tuple<RoundTripCase, RawEncoding>> {};

TEST_P(WriterRoundTrip, ReadsBackTheSameEvents)
{
    const auto& [c, encoding] = GetParam();
    ScratchDir dir;
    const std::string path = dir.path("rt.raw");
    ASSERT_TRUE(orvane::writeRawFile(path, c.events, encoding, 1280, 720));
    EXPECT_TRUE(sameEvents(readFile(path), c.events));
}

INSTANTIATE_TEST_SUITE_P(Table, WriterRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(roundTripCases()),
                                            ::testing::Values(RawEncoding::Evt3, RawEncoding::Evt2,
                                                              RawEncoding::Evt21, RawEncoding::Evt21Legacy)),
                         caseName);

// A recording arrives in runs of any size: written run by run, cut inside
// rows, at and around the encoders' internal block sizes and into single
// events, the file still reads back exactly.
TEST_P(WriterRoundTrip, RunByRunReadsBackTheSameEvents)
{
    const auto& [c, encoding] = GetParam();
    ScratchDir dir;
    const std::string path = dir.path("runs.raw");
    orvane::RawFileWriter w;
    ASSERT_TRUE(w.open(path, encoding));
    // Run sizes cycle through this list, including sizes just around 4096 and 8192.
    const size_t cuts[] = {1, 2, 3, 7, 4095, 4096, 4097, 12, 13, 1, 8191, 100000};
    size_t done = 0;
    for (size_t i = 0; done < c.events.size(); ++i) {
        // The last run is cut to what remains. An empty case never enters the loop.
        const size_t n = std::min(cuts[i % std::size(cuts)], c.events.size() - done);
        w.write(c.events.data() + done, c.events.data() + done + n);
        done += n;
    }
    // close must succeed, and the count must equal all events passed over every write call.
    ASSERT_TRUE(w.close());
    EXPECT_EQ(w.eventsWritten(), c.events.size());
    EXPECT_TRUE(sameEvents(readFile(path), c.events));
}

TEST(Writer, HeaderNamesEncodingGeometryAndExtraKeys)
{
    ScratchDir dir;
    const std::string path = dir.path("h.raw");
    orvane::RawFileWriter w;
    // The extra key is passed to open. A date key is written without being asked for.
    ASSERT_TRUE(w.open(path, RawEncoding::Evt3, 640, 480, {{"serial_number", "ORV-1"}}));
    const std::vector<Event2D> one{{1, 2, 1, 3}};
    w.write(one);
    EXPECT_EQ(w.eventsWritten(), 1u);
    ASSERT_TRUE(w.close());
    auto reader = orvane::DvsFileReader::createFileReader(path);
    ASSERT_NE(reader, nullptr);
    const auto f = reader->getFormat();
    EXPECT_EQ(f.header.at("evt"), "3.0");
    EXPECT_EQ(f.header.at("format"), "EVT3;height=480;width=640");
    EXPECT_EQ(f.header.at("geometry"), "640x480");
    EXPECT_EQ(f.header.at("serial_number"), "ORV-1");
    EXPECT_EQ(f.header.count("date"), 1u);
}

TEST(Writer, EventsThatCannotBeExpressedAreCountedAndReported)
{
    ScratchDir dir;
    const std::string path = dir.path("bad.raw");
    orvane::RawFileWriter w;
    // Opened with the default encoding and geometry.
    ASSERT_TRUE(w.open(path));
    // x beyond 2047, and a step back across a wrap.
    const std::vector<Event2D> events{{2048, 1, 1, 10}, {1, 1, 1, k24 + 5}, {2, 1, 1, 5}, {3, 1, 1, k24 + 6}};
    w.write(events);
    // Both the x of 2048 and the time 5 after k24 + 5 are counted. close then returns false and
    // error gives a reason.
    EXPECT_EQ(w.eventsAltered(), 2u);
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.error().empty());
    // What was written is still a readable file that never goes back in time.
    const std::vector<Event2D> back = readFile(path);
    // Three of the four events come back. The two last read times are k24 + 5 and k24 + 6, never
    // lower.
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1].timestamp, k24 + 5);
    EXPECT_EQ(back[2].timestamp, k24 + 6);
}

TEST(Writer, UnwritablePathFailsWithAReason)
{
    orvane::RawFileWriter w;
    // A path inside a directory that does not exist fails at open, leaves the writer closed and
    // gives a reason.
    EXPECT_FALSE(w.open("/nonexistent-dir-orvane/x.raw"));
    EXPECT_FALSE(w.isOpen());
    EXPECT_FALSE(w.error().empty());
    // writeRawFile fails the same way even with no events.
    EXPECT_FALSE(orvane::writeRawFile("/nonexistent-dir-orvane/x.raw", {}));
}

}  // namespace
