// The sinks the file reader hands to the decode cores (protocol in
// decode_common.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "decode_common.h"
#include "orvane/driver.h"

namespace orvane::detail {

static_assert(sizeof(Event2D) == 16, "Event2D is 16 bytes");

// Writes one event as two 8-byte stores: x, y, polarity (and zero padding), then time.
inline void storeEvent(Event2D* out, uint64_t xyp, uint64_t t) {
    std::memcpy(static_cast<void*>(out), &xyp, 8);
    out->timestamp = t;
}

inline uint64_t packXyp(uint16_t x, uint16_t y, uint8_t p) {
    return uint64_t(x) | (uint64_t(y) << 16) | (uint64_t(p) << 32);
}

// Drops events; used to move to the first event of a window.
struct SkipSink {
    uint64_t stopTime = std::numeric_limits<uint64_t>::max();
    bool room(unsigned) { return true; }
    void event(uint16_t, uint16_t, uint8_t, uint64_t) {}
    void vector(uint16_t, uint16_t, uint8_t, uint64_t, uint32_t) {}
};

// Counts events and follows their times (first, running maximum).
struct ScanSink {
    uint64_t stopTime = std::numeric_limits<uint64_t>::max();
    uint64_t count = 0;     // events seen
    uint64_t first = 0;     // time of the first event
    uint64_t maxTime = 0;   // running maximum of the times (valid when count > 0)

    bool room(unsigned) { return true; }
    void event(uint16_t, uint16_t, uint8_t, uint64_t t) { add(t, 1); }
    void vector(uint16_t, uint16_t, uint8_t, uint64_t t, uint32_t mask) { add(t, bitCount(mask)); }

private:
    void add(uint64_t t, unsigned n) {
        if (count == 0) first = maxTime = t;
        count += n;
        maxTime = t > maxTime ? t : maxTime;
    }
};

// Appends events to a vector that it grows as needed. The vector's existing
// elements are overwritten rather than cleared, so a reused vector is not
// written twice.
class VectorSink {
public:
    uint64_t stopTime = std::numeric_limits<uint64_t>::max();

    explicit VectorSink(std::vector<Event2D>& v, size_t used = 0)
        : vec(v), out(v.data() + used), limit(v.data() + v.size()) {}

    bool room(unsigned n) {
        if (size_t(limit - out) < n) grow(n);
        return true;
    }
    void event(uint16_t x, uint16_t y, uint8_t p, uint64_t t) { storeEvent(out++, packXyp(x, y, p), t); }
    void vector(uint16_t baseX, uint16_t y, uint8_t p, uint64_t t, uint32_t mask) {
        const uint64_t row = packXyp(baseX, y, p);
        Event2D* o = out;
        forEachBit(mask, [&](unsigned i) { storeEvent(o++, row + i, t); });
        out = o;
    }
    // Number of events in the vector; the vector is cut to that size.
    size_t finish() {
        const size_t n = size_t(out - vec.data());
        vec.resize(n);
        return n;
    }
    size_t size() const { return size_t(out - vec.data()); }

private:
    void grow(unsigned n) {
        const size_t used = size();
        // Use the capacity the vector already has before asking for more.
        size_t want = vec.capacity();
        if (want < used + n) {
            want = vec.size() + vec.size() / 2;
            if (want < used + n) want = used + n;
            if (want < 16384) want = 16384;
        }
        vec.resize(want);
        out = vec.data() + used;
        limit = vec.data() + vec.size();
    }

    std::vector<Event2D>& vec;
    Event2D* out;    // next event goes here
    Event2D* limit;  // end of the writable elements
};

// A VectorSink that stops before a word once it holds maxCount events.
class BoundedVectorSink : public VectorSink {
public:
    BoundedVectorSink(std::vector<Event2D>& v, size_t used, size_t maxCount_)
        : VectorSink(v, used), maxCount(maxCount_) {}
    bool room(unsigned n) { return size() < maxCount && VectorSink::room(n); }

private:
    size_t maxCount;
};

}  // namespace orvane::detail
