// The pieces of AEDAT 4 that files and network streams share: the IOHeader
// (compression, data table position, the XML list of streams) and event
// packets, encoded and decoded. A network stream is the file without its
// version line and data table, so the file reader and writer and the
// network code use the same functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/Aedat4Compression.h"
#include "orvane/driver.h"

namespace orvane::formats {

// Events of one packet at most (the writers' packets hold up to 10 ms).
constexpr size_t kAedat4PacketEvents = 32768;

struct Aedat4IoHeader {
    Aedat4Compression compression = Aedat4Compression::None;
    int64_t dataTablePosition = -1;
    std::string infoXml;  // the stream list
};

// One stream of the XML list, in the header's order.
struct Aedat4StreamEntry {
    int id = -1;
    std::string type;  // typeIdentifier ("EVTS", "FRME", ...)
    int sizeX = 0;
    int sizeY = 0;
};

// The size-prefixed IOHeader FlatBuffer (u32 LE length, then the buffer) of
// one event stream, id 0, width x height; dataTablePosition -1 is written
// out, so that a file writer can replace it in place.
std::vector<uint8_t> aedat4HeaderBuffer(Aedat4Compression compression, uint16_t width, uint16_t height);

// Reads the IOHeader from `size` bytes starting at its u32 length prefix
// (exactly the prefix and the buffer); false with the reason when they are
// not a valid IOHeader of a known compression.
bool readAedat4IoHeader(const uint8_t* sizePrefixed, size_t size, Aedat4IoHeader& header, std::string& error);

// The streams the XML lists (ids unique, at most 1024); false when the text is not XML.
bool parseAedat4StreamList(const std::string& xml, std::vector<Aedat4StreamEntry>& streams,
                           std::string& error);

// One packet's payload: the events as a size-prefixed EventPacket, compressed
// as one frame. False when an event does not fit (16-bit signed coordinates)
// or compression fails.
bool encodeAedat4EventPacket(Aedat4Compression compression, const Event2D* events, size_t n,
                             std::vector<uint8_t>& out, std::string& error);

// The 16-byte Event structs of a decompressed packet (count of them), or
// nullptr with the reason when the bytes are not a valid event packet.
const uint8_t* aedat4PacketEvents(const uint8_t* bytes, size_t size, size_t& count, std::string& error);

// Decodes count Event structs into out (negative times and coordinates become 0).
void decodeAedat4Events(const uint8_t* records, size_t count, Event2D* out);

}  // namespace orvane::formats
