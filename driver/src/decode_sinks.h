// The sinks the file reader hands to the decode cores (protocol in
// decode_common.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "decode_common.h"
#include "orvane/driver.h"

namespace orvane::detail {

static_assert(sizeof(Event2D) == 16, "Event2D is 16 bytes");

// Drops events; used to move to the first event of a window.
struct SkipSink {
    struct Cursor {};
    uint64_t stopTime = std::numeric_limits<uint64_t>::max();

    Cursor open() { return {}; }
    void close(Cursor) {}
    bool room(Cursor&, unsigned) { return true; }
    void event(Cursor&, uint16_t, uint16_t, uint8_t, uint64_t) {}
    void vector(Cursor&, uint16_t, uint16_t, uint8_t, uint64_t, uint32_t) {}
};

// Counts events and follows their times (first, running maximum).
struct ScanSink {
    struct Cursor {
        uint64_t count;
        uint64_t maxTime;
    };
    uint64_t stopTime = std::numeric_limits<uint64_t>::max();
    uint64_t count = 0;     // events seen
    uint64_t first = 0;     // time of the first event
    uint64_t maxTime = 0;   // running maximum of the times (valid when count > 0)

    Cursor open() { return {count, maxTime}; }
    void close(Cursor c) {
        count = c.count;
        maxTime = c.maxTime;
    }
    bool room(Cursor&, unsigned) { return true; }
    void event(Cursor& c, uint16_t, uint16_t, uint8_t, uint64_t t) { add(c, t, 1); }
    void vector(Cursor& c, uint16_t, uint16_t, uint8_t, uint64_t t, uint32_t mask) { add(c, t, bitCount(mask)); }

private:
    void add(Cursor& c, uint64_t t, unsigned n) {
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
    uint64_t stopTime = std::numeric_limits<uint64_t>::max();

    explicit VectorSink(std::vector<Event2D>& v, size_t used = 0) : vec(&v), used(used) {}

    Cursor open() { return {vec->data() + used, vec->data() + vec->size()}; }
    void close(Cursor c) { used = size_t(c.out - vec->data()); }
    bool room(Cursor& c, unsigned n) {
        if (size_t(c.limit - c.out) < n) c = grow(c, n);
        return true;
    }
    void event(Cursor& c, uint16_t x, uint16_t y, uint8_t p, uint64_t t) { store(c.out++, x, y, p, t); }
    void vector(Cursor& c, uint16_t baseX, uint16_t y, uint8_t p, uint64_t t, uint32_t mask) {
        Event2D* o = c.out;
        forEachBit(mask, [&](unsigned i) { store(o++, uint16_t(baseX + i), y, p, t); });
        c.out = o;
    }
    // Number of events written; the vector is cut to that size.
    size_t finish() {
        vec->resize(used);
        return used;
    }
    size_t size() const { return used; }
    size_t written(const Cursor& c) const { return size_t(c.out - vec->data()); }

private:
    static void store(Event2D* out, uint16_t x, uint16_t y, uint8_t p, uint64_t t) {
        out->x = x;
        out->y = y;
        out->polarity = p;
        out->timestamp = t;
    }
    Cursor grow(Cursor c, unsigned n) {
        const size_t now = size_t(c.out - vec->data());
        // Use the capacity the vector already has before asking for more.
        size_t want = vec->capacity();
        if (want < now + n) {
            want = vec->size() + vec->size() / 2;
            if (want < now + n) want = now + n;
            if (want < 4096) want = 4096;
        }
        vec->resize(want);
        return {vec->data() + now, vec->data() + vec->size()};
    }

    std::vector<Event2D>* vec;
    size_t used;  // events written (valid after close)
};

// A VectorSink that stops before a word once it holds maxCount events.
class BoundedVectorSink : public VectorSink {
public:
    BoundedVectorSink(std::vector<Event2D>& v, size_t used, size_t maxCount_)
        : VectorSink(v, used), maxCount(maxCount_) {}
    bool room(Cursor& c, unsigned n) {
        VectorSink::room(c, n);  // storage for n more events in any case
        return written(c) < maxCount;
    }

private:
    size_t maxCount;
};

}  // namespace orvane::detail
