// Encoders that turn runs of events into the binary words of EVT 3.0,
// EVT 2.0 and EVT 2.1. Each keeps a mirror of the state a decoder will have,
// so that only the words that change that state are written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "orvane/driver.h"
#include "orvane/raw_writer.h"

namespace orvane::detail {

class RawEncoder {
public:
    virtual ~RawEncoder() = default;
    // Appends the words for [first, last) to out.
    virtual void encode(const Event2D* first, const Event2D* last, std::string& out) = 0;

    uint64_t eventsWritten = 0;  // events encoded
    uint64_t eventsAltered = 0;  // events skipped or written with another time
};

std::unique_ptr<RawEncoder> makeEncoder(RawEncoding encoding);

// Time-high bookkeeping shared by the encoders: the decoder counts a wrap
// when a time-high value falls by more than half its range. Values of a
// 64-bit time base are written as a walk of time-high words that makes any
// decoder that counts wraps arrive at the same 64-bit time.
class TimeHighWriter {
public:
    explicit TimeHighWriter(unsigned bits) : range(uint64_t(1) << bits) {}

    // Moves the decoder's time high to target (time >> low bits). Returns
    // false (nothing written) when the target cannot be reached: a step back
    // of more than half the range or across a wrap, or an absurd jump ahead.
    template <class Put>
    bool moveTo(uint64_t target, Put&& put);

    bool started() const { return hasValue; }
    uint64_t current() const { return value; }

private:
    const uint64_t range;
    bool hasValue = false;  // a time-high word has been written
    uint64_t value = 0;     // time high including the wraps, as the decoder sees it
};

template <class Put>
bool TimeHighWriter::moveTo(uint64_t target, Put&& put)
{
    const uint64_t half = range / 2;
    // Walks across at most this many wraps (EVT 3.0: about 2 years).
    const uint64_t maxWraps = uint64_t(1) << 22;
    if (hasValue && target == value) return true;
    if (!hasValue) {
        if (target / range > maxWraps) return false;
        hasValue = true;
        if (target < range) {
            put(target);
            value = target;
            return true;
        }
        put(range - 1);
        value = range - 1;
    }
    if (target < value) {
        // A step back is only expressible inside one wrap period and by at most half the range.
        if (target / range != value / range || value - target > half) return false;
        put(target % range);
        value = target;
        return true;
    }
    if (target / range - value / range > maxWraps) return false;
    while (target / range > value / range) {
        const uint64_t cur = value % range;
        const uint64_t want = target % range;
        if (target / range == value / range + 1 && cur > want + half) {
            put(want);
            value = target;
            return true;
        }
        if (cur <= half) {
            put(range - 1);
            value += range - 1 - cur;
        }
        put(0);
        value = (value / range + 1) * range;
    }
    if (target != value) {
        put(target % range);
        value = target;
    }
    return true;
}

}  // namespace orvane::detail
