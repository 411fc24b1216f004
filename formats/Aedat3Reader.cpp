/*
 * Maps an AEDAT 3.0 or 3.1 file and indexes its packets for the base reader. load() reads the
 * header's source names, then walks the packets in file order. The first polarity packet that
 * passes the checks fixes the source to read, and each of its packets holding events becomes a
 * Packet entry covering a run of record indices. timeAt() and decode() find a record's packet by
 * binary search and read the event in place. Invalid events keep their indices but are left out of
 * the output, and times are the packet's shifted overflow ORed with the event's low 31 bits.
 */
#include "formats/Aedat3Reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "formats/AedatHeader.h"
#include "formats/packedEvent.h"

namespace orvane::formats {
namespace {

constexpr size_t kMaxHeaderBytes = size_t(16) << 20;
// Each packet starts with a 28-byte header, and its events follow right after it.
constexpr size_t kPacketHeader = 28;

// memcpy avoids an unaligned read, since events lie at whatever offsets the packet sizes lead to.
inline int32_t load32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;  // little-endian machines only (x86-64, arm64)
}

const char* typeName(int type)
{
    static const char* const kNames[] = {"special", "polarity", "frame",  "IMU6",    "IMU9",
                                         "sample",  "ear",      "config", "point1D", "point2D",
                                         "point3D", "point4D",  "spike"};
    // Types 0 to 12 have names; any other type, negatives included, is "other".
    return type >= 0 && type < 13 ? kNames[type] : "other";
}

}  // namespace

Aedat3Reader::Aedat3Reader(std::string path_) : path(std::move(path_)) {}

bool Aedat3Reader::load(std::string& error)
{
    if (!file.open(path)) {
        error = file.error();
        return false;
    }
    const uint8_t* data = file.data();
    const uint64_t size = file.size();
    const AedatHeader header =
        parseAedatHeader(data, size_t(std::min<uint64_t>(size, kMaxHeaderBytes)),
                         size >= 12 && std::memcmp(data, "#!AER-DAT3.1", 12) == 0 ? "#!END-HEADER" : nullptr);
    if (header.major != 3 || header.minor > 1) {
        error = "not an AEDAT 3.0 or 3.1 file";
        return false;
    }
    if (header.minor == 1 && !header.ended) {
        error = "the AEDAT 3.1 header has no \"#!END-HEADER\" line";
        return false;
    }
    // Device names by source id ("Source 1: DAVIS346B").
    std::map<int, std::string> sources;
    for (const std::string& line : header.lines) {
        if (line.compare(0, 7, "Source ") != 0) continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = line.substr(colon + 1);
        // atoi reads the id, stopping at the colon, and leading spaces are trimmed from the name.
        // A name of only spaces becomes empty, and emplace keeps the first name given for a
        // repeated id. Example: "Source 1: DAVIS346B" maps 1 to "DAVIS346B".
        sources.emplace(std::atoi(line.c_str() + 7),
                        name.substr(std::min(name.find_first_not_of(' '), name.size())));
    }

    // One walk over the packets: those of the event source indexed, the
    // others counted, each polarity event's time, extent and clipping seen.
    std::map<std::string, uint64_t> skipped;
    int source = -1;
    AedatChip chip;
    uint64_t at = header.dataOffset, records = 0, valid = 0;
    Extent extent;
    bool any = false;
    // The walk stops at the first packet whose header is not whole; any remaining bytes are
    // reported after the loop.
    while (at + kPacketHeader <= size) {
        const uint8_t* h = data + at;
        const int type = int16_t(uint16_t(h[0] | h[1] << 8));
        const int from = int16_t(uint16_t(h[2] | h[3] << 8));
        const int32_t eventSize = load32(h + 4), tsOffset = load32(h + 8), overflow = load32(h + 12);
        const int32_t capacity = load32(h + 16), number = load32(h + 20);
        // The packet's bytes are sized by capacity, of which only the first number events are
        // read. Example: capacity 100 with eventSize 8 gives 28 + 800 = 828 bytes.
        const uint64_t bytes =
            kPacketHeader + uint64_t(std::max(capacity, 0)) * uint64_t(std::max(eventSize, 0));
        // The loop condition keeps at + 28 <= size, so size - at cannot underflow. The 4-byte time
        // must also lie wholly inside each event.
        if (eventSize <= 0 || capacity < 0 || number < 0 || number > capacity || tsOffset < 0 ||
            uint64_t(tsOffset) + 4 > uint64_t(eventSize) || bytes > size - at) {
            info.header["truncated"] = "a packet at byte " + std::to_string(at) +
                                       (bytes > size - at ? " runs past the end of the file"
                                                          : " has a header that does not hold together");
            break;
        }
        // Only packets with the time right after the address word qualify, because decode and
        // timeAt read the time at offset 4.
        const bool polarity = type == 1 && eventSize >= 8 && tsOffset == 4 && overflow >= 0;
        // The first qualifying packet fixes the source and the chip size for the rest of the file.
        if (polarity && source < 0) {
            source = from;
            auto it = sources.find(from);
            chip = aedatChip(it == sources.end() ? std::string() : it->second);
        }
        if (!polarity || from != source) {
            // Keys like "frame" or "polarity (source 2)", so polarity packets of other sources are
            // counted apart.
            ++skipped[std::string(typeName(type)) +
                      (polarity ? " (source " + std::to_string(from) + ")" : "")];
            at += bytes;
            continue;
        }
        // Example: overflow 2 gives high 2^32, so an event time word 0x10 becomes 2^32 + 16. first
        // is the number of records in earlier indexed packets.
        Packet p{at + kPacketHeader, uint32_t(eventSize), uint64_t(overflow) << 31, records,
                 uint64_t(number)};
        for (uint64_t i = 0; i < p.count; ++i) {
            const uint8_t* e = data + p.events + i * p.size;
            const uint32_t word = uint32_t(load32(e));
            // An invalid event keeps its record index but is not counted, timed or measured.
            if (!(word & 1)) continue;
            const uint64_t time = p.high | (uint32_t(load32(e + 4)) & 0x7FFFFFFF);
            const uint16_t x = uint16_t(word >> 17), y = uint16_t((word >> 2) & 0x7FFF);
            if (!any) info.firstTime = time;
            any = true;
            info.lastTime = std::max(info.lastTime, time);
            extent.add(Event2D(x, y, 0, time));
            if (chip.width && (x >= chip.width || y >= chip.height)) ++info.clipped;
            ++valid;
        }
        records += p.count;
        // Empty packets are not stored, so every stored packet covers at least one index, and
        // packetOf finds one for any index below records.
        if (p.count) packets.push_back(p);
        at += bytes;
    }
    // Trailing bytes are only reported when the walk did not stop at a bad packet.
    if (at < size && !info.header.count("truncated"))
        info.header["trailing bytes ignored"] = std::to_string(size - at);

    info.encoding = "AEDAT3";
    info.wordSizeBits = 0;
    info.dataSize = size - header.dataOffset;
    info.records = records;
    auto it = sources.find(source);
    info.header["version"] = header.minor == 1 ? "3.1" : "3.0";
    if (source >= 0)
        info.header["source"] = std::to_string(source) + (it == sources.end() ? "" : " " + it->second);
    std::string list;
    for (const auto& s : skipped)
        list += (list.empty() ? "" : ", ") + std::to_string(s.second) + " " + s.first;
    if (!list.empty()) info.header["skipped packets"] = list;
    info.header["time unit"] = "us (31-bit, with the packets' overflow)";
    if (header.minor == 0) info.header["origin"] = "bottom left, flipped to the top left";
    if (chip.width) {
        info.width = chip.width;
        info.height = chip.height;
    } else {
        takeExtent(extent);
    }
    // Only 3.0 files are flipped; 0 tells decode not to flip.
    flipHeight = header.minor == 0 ? info.height : 0;
    // valid includes the clipped events, so they are taken out.
    info.events = valid - info.clipped;
    info.hasEvents = info.events > 0;
    return true;
}

size_t Aedat3Reader::packetOf(uint64_t index) const
{
    // upper_bound finds the first packet starting after index, and the one before it holds index.
    // Example: with firsts {0, 50, 120}, index 60 gives packet 1. This needs an index below
    // records, which also means packets is not empty.
    auto it = std::upper_bound(packets.begin(), packets.end(), index,
                               [](uint64_t i, const Packet& p) { return i < p.first; });
    return size_t(it - packets.begin()) - 1;
}

uint64_t Aedat3Reader::timeAt(uint64_t index)
{
    const Packet& p = packets[packetOf(index)];
    // Reads the time at offset 4 of the event, the offset load() required of every indexed packet.
    return p.high | (uint32_t(load32(file.data() + p.events + (index - p.first) * p.size + 4)) & 0x7FFFFFFF);
}

size_t Aedat3Reader::decode(uint64_t& index, size_t n, Event2D* out)
{
    if (index >= info.records) return 0;
    const Packet& p = packets[packetOf(index)];
    // One call stays within one packet: it stops at the packet's end even when n reaches further,
    // so another call is needed to go on into the next packet.
    const uint64_t end = std::min<uint64_t>(p.first + p.count, index + n);
    size_t done = 0;
    for (; index < end; ++index) {
        const uint8_t* e = file.data() + p.events + (index - p.first) * p.size;
        const uint32_t word = uint32_t(load32(e));
        if (!(word & 1)) continue;  // not valid
        uint16_t y = uint16_t((word >> 2) & 0x7FFF);
        // Rows beyond the size stay as they are, for the clipping to leave out.
        if (flipHeight && y < flipHeight) y = uint16_t(flipHeight - 1 - y);
        // Polarity is bit 1 of the address word and x its top 15 bits.
        storeEvent(out + done++, uint16_t(word >> 17), y, uint8_t((word >> 1) & 1),
                   p.high | (uint32_t(load32(e + 4)) & 0x7FFFFFFF));
    }
    return done;
}

}  // namespace orvane::formats
