// The EVT 2.0 decode core: 32-bit words, every event word carries the low 6
// bits of its time (see decode_common.h for the sink protocol).
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode_common.h"

namespace orvane::detail {

// Time state shared by EVT 2.0 and EVT 2.1.
struct Evt2xState {
    uint64_t timeBase = 0;     // wraps and time high: the time of low bits 0, µs
    uint64_t wrapBase = 0;     // number of 34-bit wraps seen, times 2^34
    uint32_t timeHigh = 0;     // last TIME_HIGH payload (time bits 33..6)
    bool hasTimeHigh = false;  // a TIME_HIGH has been read; events before it are dropped

    void setTimeHigh(uint32_t value) {
        if (hasTimeHigh && isWrap<28>(timeHigh, value)) wrapBase += uint64_t(1) << 34;
        timeHigh = value;
        hasTimeHigh = true;
        timeBase = wrapBase | (uint64_t(timeHigh) << 6);
    }
};

struct Evt2Decoder {
    using State = Evt2xState;
    static constexpr unsigned kWordBytes = 4;

    template <class Sink>
    static const uint8_t* decode(const uint8_t* p, const uint8_t* end, State& s, Sink& sink) {
        end = p + (size_t(end - p) & ~size_t(3));
        for (; p != end && !s.hasTimeHigh; p += 4) {
            const uint32_t w = load32(p);
            if ((w >> 28) == 0x8) s.setTimeHigh(w & 0x0FFFFFFF);
        }
        const uint64_t stopTime = sink.stopTime;
        State t = s;  // a local copy: the event stores cannot alias it
        typename Sink::Cursor c = sink.open();
        for (; p != end; p += 4) {
            const uint32_t w = load32(p);
            const uint32_t type = w >> 28;
            if (type <= 0x1) {  // CD_OFF, CD_ON
                const uint64_t time = t.timeBase | ((w >> 22) & 63);
                if (time >= stopTime || !sink.room(c, 1)) break;
                sink.event(c, uint16_t((w >> 11) & 0x7FF), uint16_t(w & 0x7FF), uint8_t(type), time);
            } else if (type == 0x8) {  // TIME_HIGH
                t.setTimeHigh(w & 0x0FFFFFFF);
            }
            // EXT_TRIGGER, OTHERS, CONTINUED and unknown types are not events.
        }
        sink.close(c);
        s = t;
        return p;
    }
};

}  // namespace orvane::detail
