/*
 * Writes an AEDAT 4 file in the order begin, append any number of times, finish. begin writes the
 * version line and the IOHeader with a table position of -1, and remembers where that field lies.
 * append collects events into the current packet and flushes it when it is full or spans 10 ms.
 * Each flush writes an 8-byte packet header (stream 0, size) and the compressed payload, and
 * records a table entry. finish writes the compressed table and overwrites the placeholder with
 * the table's offset.
 */
#include "formats/Aedat4Writer.h"

#include <flatbuffers/flatbuffers.h>

#include <cstring>

#include "formats/Aedat4Packets.h"
#include "formats/aedat4FileDataTable_generated.h"
#include "formats/aedat4IoHeader_generated.h"

namespace orvane::formats {
namespace {

constexpr char kMagic[] = "#!AER-DAT4.0\r\n";
constexpr uint64_t kPacketUs = 10000;

}  // namespace

bool Aedat4Writer::begin(const std::string& temporaryPath, const WriterOptions& options)
{
    compression = options.compression;
    // dataTablePosition is written even while it is -1, to be replaced at the end.
    header = aedat4HeaderBuffer(compression, options.width, options.height);
    // Where dataTablePosition lies: found through the mutable accessor.
    aedat4::IOHeader* h = aedat4::GetMutableSizePrefixedIOHeader(header.data());
    // A distinctive value is written into the field and searched for in the bytes, to find the
    // field's offset in the buffer; the field is then reset to -1.
    h->mutate_data_table_position(0x0123456789ABCDEF);
    const int64_t marker = 0x0123456789ABCDEF;
    size_t at = 0;
    while (at + 8 <= header.size() && std::memcmp(header.data() + at, &marker, 8) != 0) ++at;
    h->mutate_data_table_position(-1);
    // The buffer follows the 14-byte version line in the file.
    tablePositionAt = 14 + at;
    table.clear();
    packet.clear();
    if (!out.open(temporaryPath) || !out.write(kMagic, 14) || !out.write(header.data(), header.size()))
        return fail(out.error());
    return true;
}

bool Aedat4Writer::append(const Event2D* first, const Event2D* last)
{
    for (const Event2D* e = first; e != last; ++e) {
        // Coordinates must fit 16 signed bits, and times must fit the signed 64-bit fields of the
        // packets and table.
        if (e->x > 32767 || e->y > 32767 || e->timestamp > uint64_t(INT64_MAX))
            return fail("event beyond what AEDAT 4 (16-bit signed coordinates) holds");
        // Example: if the packet starts at 1000 us, an event at 11000 us starts a new packet, as
        // does event 32769 of any packet.
        if (!packet.empty() &&
            (packet.size() >= kAedat4PacketEvents || e->timestamp >= packet.front().timestamp + kPacketUs))
            if (!flushPacket()) return false;
        packet.push_back(*e);
    }
    return true;
}

bool Aedat4Writer::flushPacket()
{
    if (packet.empty()) return true;
    int64_t lastTime = 0;
    // The table records the largest time in the packet, which the reader's index needs.
    for (const Event2D& e : packet) lastTime = std::max(lastTime, int64_t(e.timestamp));
    std::string error;
    if (!encodeAedat4EventPacket(compression, packet.data(), packet.size(), compressed, error))
        return fail(error);
    const int32_t head[2] = {0, int32_t(compressed.size())};
    // The offset points past the 8-byte header, where the reader expects each entry's payload.
    const int64_t payload = int64_t(out.position() + 8);
    if (!out.write(head, 8) || !out.write(compressed.data(), compressed.size())) return fail(out.error());
    table.push_back({payload, head[1], int64_t(packet.size()), int64_t(packet.front().timestamp), lastTime});
    packet.clear();
    return true;
}

bool Aedat4Writer::finish()
{
    if (!flushPacket()) return false;
    flatbuffers::FlatBufferBuilder b(table.size() * 64 + 64);
    std::vector<flatbuffers::Offset<aedat4::FileDataDefinition>> definitions;
    definitions.reserve(table.size());
    for (const Entry& e : table) {
        const aedat4::PacketHeader info(0, e.size);
        definitions.push_back(
            aedat4::CreateFileDataDefinition(b, e.payload, &info, e.count, e.first, e.last));
    }
    aedat4::FinishSizePrefixedFileDataTableBuffer(
        b, aedat4::CreateFileDataTable(b, b.CreateVector(definitions)));
    // The table uses the file's compression, and the reader decompresses it from its position to
    // the end of the file.
    if (!aedat4Compress(compression, b.GetBufferPointer(), b.GetSize(), compressed))
        return fail("cannot compress the data table");
    const int64_t position = int64_t(out.position());
    // The 8-byte position is written over the placeholder in host byte order.
    if (!out.write(compressed.data(), compressed.size()) || !out.writeAt(tablePositionAt, &position, 8) ||
        !out.close())
        return fail(out.error());
    return true;
}

}  // namespace orvane::formats
