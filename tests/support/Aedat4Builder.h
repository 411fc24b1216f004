// Builds AEDAT 4 files packet by packet, for tests that need what the
// project's writer does not make: several streams, packets of other streams
// interleaved, a file without its data table.
#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/Aedat4Compression.h"
#include "formats/aedat4EventPacket_generated.h"
#include "formats/aedat4FileDataTable_generated.h"
#include "formats/aedat4IoHeader_generated.h"
#include "orvane/driver.h"

namespace aedat4_test {

// Accumulates the file in bytes. The constructor writes the magic line and the header, and each
// packet is then appended behind an 8-byte head while an Entry records it for the data table.
// file() copies bytes and can append the compressed table, patching the table's position into the
// header.
class Aedat4Builder {
public:
    Aedat4Builder(orvane::formats::Aedat4Compression c, const std::string& xml) : compression(c)
    {
        namespace fb = orvane::formats::aedat4;
        flatbuffers::FlatBufferBuilder b;
        // Writes fields even when they equal their schema default, so the -1 placeholder is
        // present in the buffer for file() to find.
        b.ForceDefaults(true);
        fb::FinishSizePrefixedIOHeaderBuffer(
            b, fb::CreateIOHeader(b, fb::CompressionType(int(c)), -1, b.CreateString(xml)));
        header.assign(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
        // The magic line is 14 bytes, so the size-prefixed header starts at offset 14.
        bytes = "#!AER-DAT4.0\r\n" + header;
    }

    void events(int stream, const std::vector<orvane::Event2D>& events)
    {
        namespace fb = orvane::formats::aedat4;
        flatbuffers::FlatBufferBuilder b;
        std::vector<fb::Event> v;
        // Timestamps become int64, coordinates int16, and any non-zero polarity becomes true.
        for (const auto& e : events)
            v.emplace_back(int64_t(e.timestamp), int16_t(e.x), int16_t(e.y), e.polarity != 0);
        fb::FinishSizePrefixedEventPacketBuffer(b, fb::CreateEventPacket(b, b.CreateVectorOfStructs(v)));
        // events must not be empty, since its front and back timestamps go into the packet's table
        // entry.
        packet(stream, std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize()),
               int64_t(events.size()), events.front().timestamp, events.back().timestamp);
    }

    // A packet whose content the reader does not decode (frames, IMU, ...).
    void other(int stream, const std::string& content) { packet(stream, content, 1, 0, 0); }

    // The file, with its data table when asked.
    std::string file(bool withTable)
    {
        namespace fb = orvane::formats::aedat4;
        // Works on a copy, so one builder can produce both the file with its table and the file
        // without it.
        std::string out = bytes;
        if (!withTable) return out;
        flatbuffers::FlatBufferBuilder b;
        std::vector<flatbuffers::Offset<fb::FileDataDefinition>> defs;
        for (const auto& e : table) {
            // Each definition repeats the packet's stream id and compressed size, with its payload
            // offset, event count and time range.
            const fb::PacketHeader h(e.stream, e.size);
            defs.push_back(fb::CreateFileDataDefinition(b, e.payload, &h, e.count, e.first, e.last));
        }
        fb::FinishSizePrefixedFileDataTableBuffer(b, fb::CreateFileDataTable(b, b.CreateVector(defs)));
        std::vector<uint8_t> packed;
        // The table uses the same compression as the packets.
        orvane::formats::aedat4Compress(compression, b.GetBufferPointer(), b.GetSize(), packed);
        // The table's offset is the length of the file before it is appended.
        const int64_t position = int64_t(out.size());
        out.append(reinterpret_cast<const char*>(packed.data()), packed.size());
        // dataTablePosition: the header's only -1 of eight bytes.
        const int64_t none = -1;
        // The search starts at 18 (14 bytes of magic line plus the header's 4-byte size prefix),
        // skipping bytes that are not the header's.
        const size_t at = out.find(std::string(reinterpret_cast<const char*>(&none), 8), 18);
        if (at == std::string::npos) throw std::logic_error("no dataTablePosition in the header");
        // The offset overwrites the placeholder in place, in the host's byte order.
        out.replace(at, 8, reinterpret_cast<const char*>(&position), 8);
        return out;
    }

private:
    // One packet as the data table lists it; payload is the offset of its compressed content.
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
        // The head holds the stream id and the compressed size, as two int32 values in the host's
        // byte order.
        const int32_t head[2] = {stream, int32_t(packed.size())};
        bytes.append(reinterpret_cast<const char*>(head), 8);
        // Taken after the head is appended, so payload points past it; with a header of H bytes,
        // the first packet's head sits at 14+H and its payload at 22+H.
        table.push_back({stream, head[1], int64_t(bytes.size()), count, int64_t(first), int64_t(last)});
        bytes.append(reinterpret_cast<const char*>(packed.data()), packed.size());
    }

    orvane::formats::Aedat4Compression compression;
    std::string header;
    std::string bytes;
    std::vector<Entry> table;
};

// The XML node of one stream of the header's outInfo (a size when sizeX > 0).
inline std::string streamNode(int id, const char* type, int sizeX, int sizeY)
{
    // For streamNode(0, "EVTS", 640, 480), this gives node "0" at /x/outInfo/0/, with an info
    // child holding sizeX 640 and sizeY 480.
    std::string node = "<node name=\"" + std::to_string(id) + "\" path=\"/x/outInfo/" + std::to_string(id) +
                       "/\"><attr key=\"typeIdentifier\" type=\"string\">" + type + "</attr>";
    // A sizeX of 0 leaves the info child out.
    if (sizeX)
        node += "<node name=\"info\" path=\"/x/\"><attr key=\"sizeX\" type=\"int\">" + std::to_string(sizeX) +
                "</attr><attr key=\"sizeY\" type=\"int\">" + std::to_string(sizeY) + "</attr></node>";
    return node + "</node>";
}

// The header's XML over those stream nodes.
inline std::string streamsXml(const std::string& nodes)
{
    // Wraps the nodes in a dv root under one outInfo node.
    return "<dv version=\"2.0\"><node name=\"outInfo\" path=\"/x/outInfo/\">" + nodes + "</node></dv>";
}

}  // namespace aedat4_test
