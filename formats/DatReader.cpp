/*
 * Reads DAT files through a mapped file. load parses and checks the header, then scans every
 * record once. The scan finds where the 32-bit time wraps, the largest unwrapped time, the extent,
 * and the events outside a stated Width and Height. The sorted wrap positions in wrapStarts let
 * timeAt and decode rebuild each full time as offset + wraps * 2^32 + the stored time without
 * rescanning. decode passes runs of records that share one wrap count to decodeDatRecords.
 */
#include "formats/DatReader.h"

#include "formats/datRecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orvane::formats {
namespace {

constexpr uint64_t kWrap = uint64_t(1) << 32;
constexpr size_t kMaxHeaderBytes = size_t(1) << 20;

inline uint32_t load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // little-endian machines only (x86-64, arm64)
}

// x is the low 14 bits and y the next 14, the layout DatWriter packs.
inline uint16_t xOf(uint32_t w)
{
    return uint16_t(w & 0x3FFF);
}
inline uint16_t yOf(uint32_t w)
{
    return uint16_t((w >> 14) & 0x3FFF);
}
// strtoul reads leading digits. A missing key, 0, non-numbers and values above 65535 all give 0,
// which means no stated size.
uint16_t headerNumber(const DatHeader& h, const char* key)
{
    auto it = h.keys.find(key);
    if (it == h.keys.end()) return 0;
    const unsigned long v = std::strtoul(it->second.c_str(), nullptr, 10);
    return v > 0 && v <= 65535 ? uint16_t(v) : 0;
}

}  // namespace

DatReader::DatReader(std::string path_) : path(std::move(path_)) {}

bool DatReader::load(std::string& error)
{
    if (!file.open(path)) {
        error = file.error();
        return false;
    }
    header =
        parseDatHeader(file.data(), size_t(std::min<uint64_t>(file.size(), kMaxHeaderBytes)), file.size());
    if (!isDatHeader(header)) {
        error = "not a DAT event file: the header has no \"Data file containing\" line";
        return false;
    }
    if (header.hasTypeAndSize && header.eventSize != 8) {
        error = "DAT file with " + std::to_string(header.eventSize) +
                "-byte records (8-byte CD records expected)";
        return false;
    }
    if (header.hasTypeAndSize && header.eventType == uint8_t(DatEventType::ExternalTrigger)) {
        error = "this DAT file holds external trigger records, not CD events";
        return false;
    }
    records = file.data() + header.dataOffset;

    info.encoding = "DAT";
    info.wordSizeBits = 64;
    info.header = header.keys;
    info.header["time unit"] = "us (32-bit, unwrapped)";
    info.records = header.records;
    info.dataSize = file.size() - std::min<uint64_t>(file.size(), header.headerEnd);
    // Bytes after the last whole record: 8 * n + 3 data bytes leave 3 ignored.
    const uint64_t partial = (file.size() - header.dataOffset) % 8;
    if (partial) info.header["trailing bytes ignored"] = std::to_string(partial);

    // One pass: wraps of the time, largest time, extent and clipped events.
    // Files written here keep times from the first event's, which this key gives.
    if (auto it = header.keys.find("time_offset_us"); it != header.keys.end()) {
        offset = std::strtoull(it->second.c_str(), nullptr, 10);
        // Offsets above 2^62 are dropped to 0.
        if (offset > (uint64_t(1) << 62)) offset = 0;
    }
    const uint16_t statedW = headerNumber(header, "Width"), statedH = headerNumber(header, "Height");
    const bool stated = statedW && statedH;
    uint64_t wraps = 0, maxTime = 0, clipped = 0;
    uint32_t previous = 0;
    uint16_t maxX = 0, maxY = 0;
    for (uint64_t i = 0; i < header.records; ++i) {
        const uint8_t* r = records + 8 * i;
        const uint32_t t = load32(r);
        const uint32_t w = load32(r + 4);
        // Only a backward step of more than 2^31 counts as a wrap; smaller backward steps stay in
        // the same wrap. For example, previous 4294967000 followed by 100 adds one wrap, giving
        // time offset + 2^32 + 100.
        if (i > 0 && t < previous && previous - t > (1u << 31)) {
            ++wraps;
            wrapStarts.push_back(i);
        }
        previous = t;
        const uint64_t time = offset + wraps * kWrap + t;
        maxTime = std::max(maxTime, time);
        const uint16_t x = xOf(w), y = yOf(w);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        // Clipped events are counted only when both Width and Height are stated.
        if (stated && (x >= statedW || y >= statedH)) ++clipped;
    }
    if (!wrapStarts.empty()) info.header["time wraps"] = std::to_string(wrapStarts.size());
    // Without a stated size, the size is one past the largest coordinate: a largest x of 639 gives
    // width 640.
    info.width = stated ? statedW : (header.records ? uint16_t(maxX + 1) : 0);
    info.height = stated ? statedH : (header.records ? uint16_t(maxY + 1) : 0);
    if (!stated && header.records) info.header["geometry"] = "from the events' extent";
    info.clipped = clipped;
    info.events = header.records - clipped;
    info.hasEvents = info.events > 0;
    // No wrap can come before record 0, so its time needs only the offset.
    info.firstTime = header.records ? offset + load32(records) : 0;
    info.lastTime = maxTime;
    return true;
}

uint64_t DatReader::wrapsBefore(uint64_t index) const
{
    // upper_bound counts wrap starts at or below index, so the record at a wrap start already
    // carries that wrap. With wrapStarts {5}, index 4 gives 0 and index 5 gives 1.
    return uint64_t(std::upper_bound(wrapStarts.begin(), wrapStarts.end(), index) - wrapStarts.begin());
}

uint64_t DatReader::timeAt(uint64_t index)
{
    return offset + wrapsBefore(index) * kWrap + load32(records + 8 * index);
}

size_t DatReader::decode(uint64_t& index, size_t n, Event2D* out)
{
    size_t done = 0;
    uint64_t wraps = wrapsBefore(index);
    auto nextWrap = std::upper_bound(wrapStarts.begin(), wrapStarts.end(), index);
    while (done < n) {
        // Records up to the next wrap share one high part.
        const uint64_t runEnd = nextWrap == wrapStarts.end()
                                    ? index + (n - done)
                                    : std::min<uint64_t>(*nextWrap, index + (n - done));
        // Every record in this run gets the same high part, added to its stored 32-bit time.
        const uint64_t base = offset + wraps * kWrap;
        decodeDatRecords(records + 8 * index, size_t(runEnd - index), base, out + done);
        done += size_t(runEnd - index);
        index = runEnd;
        // A run that stopped at a wrap start moves to the next wrap count, so a batch crossing a
        // wrap is decoded in two runs whose bases differ by 2^32.
        if (nextWrap != wrapStarts.end() && index == *nextWrap) {
            ++wraps;
            ++nextWrap;
        }
    }
    return done;
}

}  // namespace orvane::formats
