// The EVT 2.1 decode core: 64-bit words, a 32-bit head and a 32-bit mask of
// 32 pixels (see decode_common.h for the sink protocol).
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode_common.h"
#include "evt2_decoder.h"

namespace orvane::detail {

struct Evt21State : Evt2xState {
    bool legacy = false;  // "endianness=legacy": head in the first 32-bit half
};

struct Evt21Decoder {
    using State = Evt21State;
    static constexpr unsigned kWordBytes = 8;

    template <class Sink>
    static const uint8_t* decode(const uint8_t* p, const uint8_t* end, State& s, Sink& sink) {
        end = p + (size_t(end - p) & ~size_t(7));
        const unsigned headShift = s.legacy ? 0 : 32;
        for (; p != end && !s.hasTimeHigh; p += 8) {
            const uint64_t w = load64(p);
            const uint32_t head = uint32_t(w >> headShift);
            if ((head >> 28) == 0x8) s.setTimeHigh(head & 0x0FFFFFFF);
        }
        const uint64_t stopTime = sink.stopTime;
        State t = s;  // a local copy: the event stores cannot alias it
        typename Sink::Cursor c = sink.open();
        for (; p != end; p += 8) {
            const uint64_t w = load64(p);
            const uint32_t head = uint32_t(w >> headShift);
            const uint32_t mask = uint32_t(w >> (32 - headShift));
            const uint32_t type = head >> 28;
            if (type <= 0x1) {  // negative, positive: a vector of 32 pixels
                if (mask == 0) continue;
                const uint64_t time = t.timeBase | ((head >> 22) & 63);
                if (time >= stopTime || !sink.room(c, 32)) break;
                sink.vector(c, uint16_t((head >> 11) & 0x7FF), uint16_t(head & 0x7FF), uint8_t(type), time, mask);
            } else if (type == 0x8) {  // TIME_HIGH
                t.setTimeHigh(head & 0x0FFFFFFF);
            }
        }
        sink.close(c);
        s = t;
        return p;
    }
};

}  // namespace orvane::detail
