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

using namespace formats_test;
using orvane::formats::Aedat4Compression;
using orvane::formats::openRecording;
namespace fb = orvane::formats::aedat4;

namespace {

// Builds an AEDAT 4 file packet by packet.
class Aedat4Builder {
public:
    Aedat4Builder(Aedat4Compression c, const std::string& xml) : compression(c)
    {
        flatbuffers::FlatBufferBuilder b;
        b.ForceDefaults(true);
        fb::FinishSizePrefixedIOHeaderBuffer(
            b, fb::CreateIOHeader(b, fb::CompressionType(int(c)), -1, b.CreateString(xml)));
        header.assign(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
        bytes = "#!AER-DAT4.0\r\n" + header;
    }

    void events(int stream, const std::vector<Event2D>& events)
    {
        flatbuffers::FlatBufferBuilder b;
        std::vector<fb::Event> v;
        for (const auto& e : events)
            v.emplace_back(int64_t(e.timestamp), int16_t(e.x), int16_t(e.y), e.polarity != 0);
        fb::FinishSizePrefixedEventPacketBuffer(b, fb::CreateEventPacket(b, b.CreateVectorOfStructs(v)));
        packet(stream, std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize()),
               events.size(), events.front().timestamp, events.back().timestamp);
    }

    // A packet whose content the reader does not decode (frames, IMU, ...).
    void other(int stream, const std::string& content) { packet(stream, content, 1, 0, 0); }

    // The file, with its data table when asked.
    std::string file(bool withTable)
    {
        std::string out = bytes;
        if (!withTable) return out;
        flatbuffers::FlatBufferBuilder b;
        std::vector<flatbuffers::Offset<fb::FileDataDefinition>> defs;
        for (const auto& e : table) {
            const fb::PacketHeader h(e.stream, e.size);
            defs.push_back(fb::CreateFileDataDefinition(b, e.payload, &h, e.count, e.first, e.last));
        }
        fb::FinishSizePrefixedFileDataTableBuffer(b, fb::CreateFileDataTable(b, b.CreateVector(defs)));
        std::vector<uint8_t> packed;
        orvane::formats::aedat4Compress(compression, b.GetBufferPointer(), b.GetSize(), packed);
        const int64_t position = int64_t(out.size());
        out.append(reinterpret_cast<const char*>(packed.data()), packed.size());
        // dataTablePosition: the header's only -1 of eight bytes.
        const int64_t none = -1;
        const size_t at = out.find(std::string(reinterpret_cast<const char*>(&none), 8), 18);
        EXPECT_NE(at, std::string::npos);
        out.replace(at, 8, reinterpret_cast<const char*>(&position), 8);
        return out;
    }

private:
    struct Entry {
        int stream;
        int32_t size;
        int64_t payload, count, first, last;
    };
    void packet(int stream, const std::string& content, int64_t count, uint64_t first, uint64_t last)
    {
        std::vector<uint8_t> packed;
        orvane::formats::aedat4Compress(compression, reinterpret_cast<const uint8_t*>(content.data()),
                                        content.size(), packed);
        const int32_t head[2] = {stream, int32_t(packed.size())};
        bytes.append(reinterpret_cast<const char*>(head), 8);
        table.push_back({stream, head[1], int64_t(bytes.size()), count, int64_t(first), int64_t(last)});
        bytes.append(reinterpret_cast<const char*>(packed.data()), packed.size());
    }

    Aedat4Compression compression;
    std::string header;
    std::string bytes;
    std::vector<Entry> table;
};

std::string streamNode(int id, const char* type, int sizeX, int sizeY)
{
    std::string node = "<node name=\"" + std::to_string(id) + "\" path=\"/x/outInfo/" + std::to_string(id) +
                       "/\"><attr key=\"typeIdentifier\" type=\"string\">" + type + "</attr>";
    if (sizeX)
        node += "<node name=\"info\" path=\"/x/\"><attr key=\"sizeX\" type=\"int\">" + std::to_string(sizeX) +
                "</attr><attr key=\"sizeY\" type=\"int\">" + std::to_string(sizeY) + "</attr></node>";
    return node + "</node>";
}

// Streams 0 (events, 346 x 260), 2 (IMU), 3 (events, 640 x 480), sparse ids; packets interleaved.
const std::string kXml = "<dv version=\"2.0\"><node name=\"outInfo\" path=\"/x/outInfo/\">" +
                         streamNode(0, "EVTS", 346, 260) + streamNode(2, "IMUS", 0, 0) +
                         streamNode(3, "EVTS", 640, 480) + "</node></dv>";
const std::vector<Event2D> kFirst = {{1, 2, 1, 1700000000000010}, {3, 4, 0, 1700000000000020}};
const std::vector<Event2D> kSecond = {{5, 6, 1, 1700000000000030}, {400, 7, 1, 1700000000000040}};
const std::vector<Event2D> kOtherStream = {{600, 470, 1, 1700000000000015}, {9, 9, 0, 1700000000000050}};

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
    EXPECT_EQ(header.at("skipped packets"), "1 EVTS, 1 IMUS, 1 unknown");
    EXPECT_EQ(header.at("streams"), "0 EVTS, 2 IMUS, 3 EVTS");
    EXPECT_EQ(header.at("index"),
              GetParam().withTable ? "data table" : "built from the packets (no data table)");
    EXPECT_EQ(header.at("clipped events").substr(0, 1), "1");
    EXPECT_NE(header.at("time origin").find("2023-11-14 22:13:20 UTC"), std::string::npos)
        << header.at("time origin");
    uint64_t first = 0, last = 0;
    r.getStartTimestamp(first);
    r.getEndTimestamp(last);
    EXPECT_EQ(first, kFirst[0].timestamp);
    EXPECT_EQ(last, kSecond[1].timestamp);
    // A seek into the second packet.
    ASSERT_TRUE(r.seekTime(1700000000000025));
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
    o.aedat4Stream = 3;
    auto opened = openRecording(path, o);
    ASSERT_TRUE(opened.reader) << opened.error;
    EXPECT_EQ(opened.reader->getWidth(), 640);
    EXPECT_EQ(readAll(*opened.reader), kOtherStream);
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
    b.other(0, std::string(40, '\x11'));
    b.events(0, kSecond);
    const std::string path = dir.path("c.aedat4");
    writeBytes(path, b.file(false));
    auto opened = openRecording(path);
    ASSERT_TRUE(opened.reader) << opened.error;
    EXPECT_EQ(readAll(*opened.reader), std::vector<Event2D>({kFirst[0], kFirst[1], kSecond[0]}));
    EXPECT_NE(opened.reader->getFormat().header.at("corrupt packets").find("1 ("), std::string::npos);
}

TEST(Aedat4Packets, NoEventStreamInTheHeaderIsAClearError)
{
    ScratchDir dir;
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
