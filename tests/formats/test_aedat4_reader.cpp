// AEDAT 4 files with several streams: the first event stream by default or
// the one asked for, packets of other streams skipped and counted, the same
// through the data table and through a walk of the packets, a packet that is
// not what its stream says noted and passed over.
#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>

#include "formats/Aedat4Compression.h"
#include "formats/aedat4EventPacket_generated.h"
#include "formats/aedat4FileDataTable_generated.h"
#include "formats/aedat4IoHeader_generated.h"
#include "formatsTestSupport.h"
#include "support/Aedat4Builder.h"

using namespace formats_test;
using namespace aedat4_test;
using orvane::formats::Aedat4Compression;
using orvane::formats::openRecording;
namespace fb = orvane::formats::aedat4;

namespace {

// Streams 0 (events, 346 x 260), 2 (IMU), 3 (events, 640 x 480), sparse ids; packets interleaved.
const std::string kXml = streamsXml(streamNode(0, "EVTS", 346, 260) + streamNode(2, "IMUS", 0, 0) +
                                    streamNode(3, "EVTS", 640, 480));
// kFirst and kSecond go to stream 0 and kOtherStream to stream 3. Their times interleave: stream
// 3's ...015 falls between the two events of kFirst, and its ...050 comes after everything else.
const std::vector<Event2D> kFirst = {{1, 2, 1, 1700000000000010}, {3, 4, 0, 1700000000000020}};
// kSecond's second event has x 400, past stream 0's width of 346, so it is clipped when stream 0
// is read.
const std::vector<Event2D> kSecond = {{5, 6, 1, 1700000000000030}, {400, 7, 1, 1700000000000040}};
// x 600 and y 470 fit stream 3's 640 x 480 but would not fit stream 0.
const std::vector<Event2D> kOtherStream = {{600, 470, 1, 1700000000000015}, {9, 9, 0, 1700000000000050}};

// The file holds five packets in this order: stream 0, stream 2, stream 3, stream 0 again, then
// stream 9, which kXml does not name. withTable decides whether the file carries a data table or
// the reader must walk the packets.
std::string interleaved(Aedat4Compression c, bool withTable)
{
    Aedat4Builder b(c, kXml);
    b.events(0, kFirst);
    b.other(2, "IMU samples, not decoded");
    b.events(3, kOtherStream);
    b.events(0, kSecond);
    b.other(9, "a stream the header does not name");
    return b.file(withTable);
}

struct Case {
    const char* name;
    Aedat4Compression compression;
    bool withTable;
};

// ZstdHigh appears only walked, and Lz4 both ways, so the index built from the packets is tested
// against the data table with the same content.
const Case kCases[] = {
    {"NoneWithTable", Aedat4Compression::None, true},       {"Lz4WithTable", Aedat4Compression::Lz4, true},
    {"ZstdWithTable", Aedat4Compression::Zstd, true},       {"Lz4Walked", Aedat4Compression::Lz4, false},
    {"ZstdHighWalked", Aedat4Compression::ZstdHigh, false},
};

class Aedat4Streams : public ::testing::TestWithParam<Case> {};

TEST_P(Aedat4Streams, TheFirstEventStreamByDefault)
{
    ScratchDir dir;
    const std::string path = dir.path("s.aedat4");
    writeBytes(path, interleaved(GetParam().compression, GetParam().withTable));
    auto opened = openRecording(path);
    ASSERT_TRUE(opened.reader) << opened.error;
    auto& r = *opened.reader;
    EXPECT_EQ(r.getWidth(), 346);
    EXPECT_EQ(r.getHeight(), 260);
    EXPECT_EQ(readAll(r), std::vector<Event2D>({kFirst[0], kFirst[1], kSecond[0]}));  // x 400 is clipped
    const auto header = r.getFormat().header;
    // Stream 3's packet counts as one skipped EVTS, stream 2's as IMUS, and stream 9's as unknown.
    EXPECT_EQ(header.at("skipped packets"), "1 EVTS, 1 IMUS, 1 unknown");
    EXPECT_EQ(header.at("streams"), "0 EVTS, 2 IMUS, 3 EVTS");
    EXPECT_EQ(header.at("index"),
              GetParam().withTable ? "data table" : "built from the packets (no data table)");
    // Only the first character is checked: one clipped event, the one at x 400.
    EXPECT_EQ(header.at("clipped events").substr(0, 1), "1");
    EXPECT_NE(header.at("time origin").find("2023-11-14 22:13:20 UTC"), std::string::npos)
        << header.at("time origin");
    uint64_t first = 0, last = 0;
    r.getStartTimestamp(first);
    r.getEndTimestamp(last);
    EXPECT_EQ(first, kFirst[0].timestamp);
    // The end time is that of the clipped event, so clipping leaves the time range as it was.
    EXPECT_EQ(last, kSecond[1].timestamp);
    // A seek into the second packet.
    ASSERT_TRUE(r.seekTime(1700000000000025));
    // A slice of length 10 from ...025 reaches to ...035. Only kSecond[0] at ...030 lies in it,
    // because stream 3's events are not part of stream 0.
    auto slice = r.readNextSlice(10);
    ASSERT_TRUE(slice);
    EXPECT_EQ(*slice, std::vector<Event2D>({kSecond[0]}));
}

TEST_P(Aedat4Streams, AnotherEventStreamWhenAsked)
{
    ScratchDir dir;
    const std::string path = dir.path("s.aedat4");
    writeBytes(path, interleaved(GetParam().compression, GetParam().withTable));
    orvane::formats::OpenOptions o;
    // Stream ids are the ones kXml gives, not positions in the header, so 3 is the third stream
    // listed.
    o.aedat4Stream = 3;
    auto opened = openRecording(path, o);
    ASSERT_TRUE(opened.reader) << opened.error;
    EXPECT_EQ(opened.reader->getWidth(), 640);
    // Both events come back, x 600 included, since stream 3 is 640 wide.
    EXPECT_EQ(readAll(*opened.reader), kOtherStream);
    // The same options are reused. Stream 2 exists but is an IMU stream, so opening fails.
    o.aedat4Stream = 2;
    auto imu = openRecording(path, o);
    EXPECT_FALSE(imu.reader);
    EXPECT_NE(imu.error.find("no event stream 2"), std::string::npos) << imu.error;
}

INSTANTIATE_TEST_SUITE_P(Files, Aedat4Streams, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Aedat4Packets, APacketOfTheEventStreamThatIsNotEventsIsNotedAndPassedOver)
{
    ScratchDir dir;
    Aedat4Builder b(Aedat4Compression::Lz4, kXml);
    b.events(0, kFirst);
    // This packet on stream 0 is 40 bytes that are not an event packet, and the read goes on past
    // it to kSecond.
    b.other(0, std::string(40, '\x11'));
    b.events(0, kSecond);
    const std::string path = dir.path("c.aedat4");
    writeBytes(path, b.file(false));
    auto opened = openRecording(path);
    ASSERT_TRUE(opened.reader) << opened.error;
    // kSecond[1] is still clipped by the width of 346.
    EXPECT_EQ(readAll(*opened.reader), std::vector<Event2D>({kFirst[0], kFirst[1], kSecond[0]}));
    EXPECT_NE(opened.reader->getFormat().header.at("corrupt packets").find("1 ("), std::string::npos);
}

TEST(Aedat4Packets, NoEventStreamInTheHeaderIsAClearError)
{
    ScratchDir dir;
    // The header names only stream 1, as FRME, and no event stream.
    Aedat4Builder b(Aedat4Compression::None,
                    "<dv><node name=\"outInfo\">" + streamNode(1, "FRME", 8, 8) + "</node></dv>");
    b.other(1, "a frame");
    const std::string path = dir.path("f.aedat4");
    writeBytes(path, b.file(true));
    auto opened = openRecording(path);
    EXPECT_FALSE(opened.reader);
    EXPECT_NE(opened.error.find("no event stream"), std::string::npos) << opened.error;
}

}  // namespace
