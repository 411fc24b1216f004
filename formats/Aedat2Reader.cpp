/*
 * Maps an AEDAT 2 file and indexes it for the base reader. load() parses the header and picks the
 * address layout. It then makes one pass over the 8-byte records, noting where the 32-bit time
 * wraps and gathering the polarity events' time range, extent and count. timeAt() and decode()
 * then read any record in place, rebuilding the full time from wrapStarts by binary search, so
 * both rely on load() having succeeded. decode() flips y against flipHeight, which load() sets
 * from the final height.
 */
#include "formats/Aedat2Reader.h"

#include <algorithm>

#include "formats/AedatHeader.h"
#include "formats/packedEvent.h"

namespace orvane::formats {
namespace {

// One wrap of the 32-bit microsecond time: 2^32 us are added per wrap.
constexpr uint64_t kWrap = uint64_t(1) << 32;
// The header is parsed from at most the first 16 MiB of the file.
constexpr size_t kMaxHeaderBytes = size_t(16) << 20;

// Both record words are stored big-endian, so the bytes are assembled by hand rather than read as
// a native integer.
inline uint32_t loadBigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// A polarity event's fields from an address; false for other words.
struct Polarity {
    uint16_t x, y;
    uint8_t on;
};
// Dvs128 picks the layout at compile time, and the caller branches on layout once per record.
// DVS128 example: address 0x0203 gives x = 1, y = 2, on = 1.
template <bool Dvs128>
inline bool polarityOf(uint32_t address, Polarity& p)
{
    if (Dvs128) {
        if (address & 0x8000) return false;  // external event
        p = {uint16_t((address >> 1) & 0x7F), uint16_t((address >> 8) & 0x7F), uint8_t(address & 1)};
        return true;
    }
    if (address & 0x80000000u) return false;  // APS or IMU word
    if (address & 0x400) return false;        // bits 11-10 01 or 11: external event
    p = {uint16_t((address >> 12) & 0x3FF), uint16_t((address >> 22) & 0x1FF), uint8_t((address >> 11) & 1)};
    return true;
}

}  // namespace

Aedat2Reader::Aedat2Reader(std::string path_) : path(std::move(path_)) {}

bool Aedat2Reader::load(std::string& error)
{
    if (!file.open(path)) {
        error = file.error();
        return false;
    }
    const AedatHeader header =
        parseAedatHeader(file.data(), size_t(std::min<uint64_t>(file.size(), kMaxHeaderBytes)), nullptr);
    if (header.major != 2) {
        error = "not an AEDAT 2 file: no \"#!AER-DAT2.0\" version line";
        return false;
    }
    const std::string chip = aedatHeaderValue(header, "AEChip");
    const AedatChip size = aedatChip(chip);
    const uint64_t dataBytes = file.size() - header.dataOffset;
    records = file.data() + header.dataOffset;
    // Only whole 8-byte records count; the leftover bytes are reported below and never read.
    info.records = dataBytes / 8;

    // The chip's address layout; a file that names no known chip is taken
    // as a DVS128's when every address fits its 16 bits.
    bool guessed = false;
    if (size.family == AedatChip::Dvs128) {
        layout = Layout::Dvs128;
    } else if (size.family == AedatChip::Davis) {
        layout = Layout::Davis;
    } else {
        guessed = true;
        layout = Layout::Dvs128;
        // Scans record addresses until one is above 0xFFFF, which chooses DAVIS. A DVS128 file is
        // therefore read through to its end before its layout is settled.
        for (uint64_t i = 0; i < info.records; ++i)
            if (loadBigEndian32(records + 8 * i) > 0xFFFF) {
                layout = Layout::Davis;
                break;
            }
    }

    info.encoding = "AEDAT2";
    info.wordSizeBits = 64;
    info.dataSize = dataBytes;
    info.header["chip"] = chip.empty() ? "not named" : chip;
    info.header["address layout"] = std::string(layout == Layout::Dvs128 ? "DVS128" : "DAVIS") +
                                    (guessed ? " (guessed from the addresses)" : "");
    info.header["origin"] = "bottom left, flipped to the top left";
    info.header["time unit"] = "us (32-bit, unwrapped)";
    if (dataBytes % 8) info.header["trailing bytes ignored"] = std::to_string(dataBytes % 8);

    // One pass: wraps, the polarity events' times, extent and count.
    uint64_t wraps = 0, polarity = 0, other = 0;
    uint32_t previous = 0;
    Extent extent;
    bool any = false;
    for (uint64_t i = 0; i < info.records; ++i) {
        const uint8_t* r = records + 8 * i;
        const uint32_t t = loadBigEndian32(r + 4);
        // Only a backward jump of more than half the range counts as a wrap, so small out-of-order
        // times are kept as they are. Example: previous 0xFFFFFF00 and t 0x10 drop by more than
        // 2^31, so record i starts a new wrap.
        if (i > 0 && t < previous && previous - t > (1u << 31)) {
            ++wraps;
            // wrapStarts is filled in record order, so it stays sorted for the binary searches in
            // wrapsBefore and decode.
            wrapStarts.push_back(i);
        }
        previous = t;
        Polarity p;
        const bool isEvent = layout == Layout::Dvs128 ? polarityOf<true>(loadBigEndian32(r), p)
                                                      : polarityOf<false>(loadBigEndian32(r), p);
        if (!isEvent) {
            ++other;
            continue;
        }
        const uint64_t time = wraps * kWrap + t;
        // firstTime is the first polarity event's time in file order, while lastTime is the
        // largest seen, as times may go backwards.
        if (!any) info.firstTime = time;
        any = true;
        info.lastTime = std::max(info.lastTime, time);
        ++polarity;
        extent.add(Event2D(p.x, p.y, p.on, time));
        // Clipping is only counted when the chip's name gives a size.
        if (size.width && (p.x >= size.width || p.y >= size.height)) ++info.clipped;
    }
    if (other) info.header["other words skipped"] = std::to_string(other);
    if (!wrapStarts.empty()) info.header["time wraps"] = std::to_string(wrapStarts.size());
    if (size.width) {
        info.width = size.width;
        info.height = size.height;
    } else {
        takeExtent(extent);
    }
    // Set once the size is known, whether from the chip or the extent; decode flips y against it.
    flipHeight = info.height;
    // Clipped events were counted in polarity, so they are taken out of the events reported.
    info.events = polarity - info.clipped;
    info.hasEvents = info.events > 0;
    return true;
}

// upper_bound counts the wrap starts at or before index, so a record that starts a wrap already
// gets it. Example: with wrapStarts {5, 9}, index 4 gives 0, index 5 gives 1, index 9 gives 2.
uint64_t Aedat2Reader::wrapsBefore(uint64_t index) const
{
    return uint64_t(std::upper_bound(wrapStarts.begin(), wrapStarts.end(), index) - wrapStarts.begin());
}

uint64_t Aedat2Reader::timeAt(uint64_t index)
{
    // Reads the record's time word whether or not the record is a polarity event.
    return wrapsBefore(index) * kWrap + loadBigEndian32(records + 8 * index + 4);
}

size_t Aedat2Reader::decode(uint64_t& index, size_t n, Event2D* out)
{
    // Wraps up to and including index are counted here. nextWrap is then the first start after
    // index, so later wraps are added as the loop reaches them, without another search.
    uint64_t wraps = wrapsBefore(index);
    auto nextWrap = std::upper_bound(wrapStarts.begin(), wrapStarts.end(), index);
    // n bounds the records scanned, not the events written. Skipped words use up n, so fewer than
    // n events may come back while index still moves past them.
    const uint64_t end = std::min<uint64_t>(info.records, index + n);
    size_t done = 0;
    for (; index < end; ++index) {
        if (nextWrap != wrapStarts.end() && index == *nextWrap) {
            ++wraps;
            ++nextWrap;
        }
        const uint8_t* r = records + 8 * index;
        Polarity p;
        const bool isEvent = layout == Layout::Dvs128 ? polarityOf<true>(loadBigEndian32(r), p)
                                                      : polarityOf<false>(loadBigEndian32(r), p);
        if (!isEvent) continue;
        // Rows beyond the size stay as they are, for the clipping to leave out.
        const uint16_t y = p.y < flipHeight ? uint16_t(flipHeight - 1 - p.y) : p.y;
        storeEvent(out + done++, p.x, y, p.on, wraps * kWrap + loadBigEndian32(r + 4));
    }
    return done;
}

}  // namespace orvane::formats
