// The sinks the file reader hands to the decode cores (protocol in
// decode_common.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "decode_common.h"
#include "orvane/driver.h"
#include "slice_memory.h"

namespace orvane::detail {

static_assert(sizeof(Event2D) == 16, "Event2D is 16 bytes");

// Drops events; used to move to the first event of a window.
struct SkipSink {
    struct Cursor {};
    static constexpr bool kStoresEvent2D = false;
    uint64_t stopTime = std::numeric_limits<uint64_t>::max();

    Cursor open() { return {}; }
    void close(Cursor) {}
    bool room(Cursor&, unsigned) { return true; }
    bool roomAhead(Cursor&, size_t) { return true; }
    void event(Cursor&, uint16_t, uint16_t, uint8_t, uint64_t) {}
    void vector(Cursor&, uint16_t, uint16_t, uint8_t, uint64_t, uint32_t) {}
    void vector12(Cursor&, uint16_t, uint16_t, uint8_t, uint64_t, uint32_t) {}
};

// Counts events and follows their times (first, running maximum).
struct ScanSink {
    struct Cursor {
        uint64_t count;
        uint64_t maxTime;
    };
    static constexpr bool kStoresEvent2D = false;
    uint64_t stopTime = std::numeric_limits<uint64_t>::max();
    uint64_t count = 0;    // events seen
    uint64_t first = 0;    // time of the first event
    uint64_t maxTime = 0;  // running maximum of the times (valid when count > 0)

    Cursor open() { return {count, maxTime}; }
    void close(Cursor c)
    {
        count = c.count;
        maxTime = c.maxTime;
    }
    bool room(Cursor&, unsigned) { return true; }
    bool roomAhead(Cursor&, size_t) { return true; }
    void event(Cursor& c, uint16_t, uint16_t, uint8_t, uint64_t t) { add(c, t, 1); }
    void vector(Cursor& c, uint16_t, uint16_t, uint8_t, uint64_t t, uint32_t mask)
    {
        add(c, t, bitCount(mask));
    }
    void vector12(Cursor& c, uint16_t, uint16_t, uint8_t, uint64_t t, uint32_t mask)
    {
        add(c, t, bitCount(mask));
    }

private:
    void add(Cursor& c, uint64_t t, unsigned n)
    {
        if (c.count == 0) first = c.maxTime = t;
        c.count += n;
        c.maxTime = t > c.maxTime ? t : c.maxTime;
    }
};

// Appends events to a vector that it grows as needed. The vector's existing
// elements are overwritten rather than cleared, so a reused vector is not
// written twice. The write position lives in the core's local cursor.
class VectorSink {
public:
    struct Cursor {
        Event2D* out;    // next event goes here
        Event2D* limit;  // end of the writable elements
    };
    // The core may write events at c.out itself, after roomAhead.
    static constexpr bool kStoresEvent2D = true;
    uint64_t stopTime = std::numeric_limits<uint64_t>::max();

    explicit VectorSink(std::vector<Event2D>& v, size_t used = 0) : vec(&v), used(used) {}

    Cursor open() { return {vec->data() + used, vec->data() + vec->size()}; }
    void close(Cursor c) { used = size_t(c.out - vec->data()); }
    bool room(Cursor& c, unsigned n) { return roomAhead(c, n); }
    bool roomAhead(Cursor& c, size_t n)
    {
        if (size_t(c.limit - c.out) < n) c = grow(c, n);
        return true;
    }
    void event(Cursor& c, uint16_t x, uint16_t y, uint8_t p, uint64_t t) { store(c.out++, x, y, p, t); }
    void vector(Cursor& c, uint16_t baseX, uint16_t y, uint8_t p, uint64_t t, uint32_t mask)
    {
        Event2D* o = c.out;
        forEachBit(mask, [&](unsigned i) { store(o++, uint16_t(baseX + i), y, p, t); });
        c.out = o;
    }
    // A mask of at most 12 bits (room for 12 events asked first): each group
    // of four bits writes four events and keeps as many as it has bits, so
    // the number of set bits costs no branch.
    void vector12(Cursor& c, uint16_t baseX, uint16_t y, uint8_t p, uint64_t t, uint32_t mask)
    {
        const uint64_t row = (uint64_t(y) << 16) | (uint64_t(p) << 32);
        Event2D* o = c.out;
        for (unsigned group = 0; group < 12; group += 4) {
            const unsigned bits = (mask >> group) & 15;
            const uint32_t positions = kGroupPositions[bits];
            const uint16_t x = uint16_t(baseX + group);
            for (unsigned k = 0; k < 4; ++k)
                storePacked(o + k, row | uint16_t(x + ((positions >> (8 * k)) & 0xFF)), t);
            o += kGroupCounts[bits];
        }
        c.out = o;
    }
    // Number of events written; the vector is cut to that size.
    size_t finish()
    {
        vec->resize(used);
        return used;
    }
    size_t size() const { return used; }
    size_t written(const Cursor& c) const { return size_t(c.out - vec->data()); }

private:
    // Set bits of a 4-bit group: their positions (one per byte) and count.
    static constexpr uint32_t kGroupPositions[16] = {
        0x00000000, 0x00000000, 0x00000001, 0x00000100, 0x00000002, 0x00000200, 0x00000201, 0x00020100,
        0x00000003, 0x00000300, 0x00000301, 0x00030100, 0x00000302, 0x00030200, 0x00030201, 0x03020100};
    static constexpr uint8_t kGroupCounts[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

    // x, y and polarity as one 8-byte store (padding zero), then the time.
    static void storePacked(Event2D* out, uint64_t xyp, uint64_t t)
    {
        std::memcpy(static_cast<void*>(out), &xyp, 8);
        out->timestamp = t;
    }
    static void store(Event2D* out, uint16_t x, uint16_t y, uint8_t p, uint64_t t)
    {
        out->x = x;
        out->y = y;
        out->polarity = p;
        out->timestamp = t;
    }
    // Grows the written part of the vector a step at a time: resize fills
    // what it adds with zeros, and a step that the decoder overwrites while
    // it is still in the cache costs little, where growing to the whole
    // capacity would write most of a large slice twice.
    Cursor grow(Cursor c, size_t n)
    {
        constexpr size_t kStep = size_t(1) << 15;  // events (512 KiB)
        const size_t now = size_t(c.out - vec->data());
        const size_t need = now + n;
        if (vec->capacity() < need)
            reserveSlice(*vec, std::max({need, vec->capacity() + vec->capacity() / 2, size_t(4096)}), now);
        vec->resize(std::min(vec->capacity(), std::max(need, vec->size() + kStep)));
        return {vec->data() + now, vec->data() + vec->size()};
    }

    std::vector<Event2D>* vec;
    size_t used;  // events written (valid after close)
};

// A VectorSink that stops before a word once it holds maxCount events.
class BoundedVectorSink : public VectorSink {
public:
    BoundedVectorSink(std::vector<Event2D>& v, size_t used, size_t maxCount_)
        : VectorSink(v, used), maxCount(maxCount_)
    {
    }
    bool room(Cursor& c, unsigned n)
    {
        VectorSink::room(c, n);  // storage for n more events in any case
        return written(c) < maxCount;
    }
    // The next n events all stay below maxCount, so none of their words stops.
    bool roomAhead(Cursor& c, size_t n)
    {
        VectorSink::roomAhead(c, n);
        return written(c) + n <= maxCount;
    }

private:
    size_t maxCount;
};

}  // namespace orvane::detail
