// The EVT 2.0 decode core: 32-bit words, every event word carries the low 6
// bits of its time (see decode_common.h for the sink protocol).
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode_common.h"
#include "evt2_words.h"
#include "raw_header.h"

namespace orvane::detail {

// Time state shared by EVT 2.0 and EVT 2.1.
struct Evt2xState {
    uint64_t timeBase = 0;     // wraps and time high: the time of low bits 0, µs
    uint64_t wrapBase = 0;     // number of 34-bit wraps seen, times 2^34
    uint32_t timeHigh = 0;     // last TIME_HIGH payload (time bits 33..6)
    bool hasTimeHigh = false;  // a TIME_HIGH has been read; events before it are dropped

    void setTimeHigh(uint32_t value)
    {
        if (hasTimeHigh && isWrap<evt2::kTimeHighBits>(timeHigh, value))
            wrapBase += uint64_t(1) << (evt2::kTimeHighBits + evt2::kTimeLowBits);
        timeHigh = value;
        hasTimeHigh = true;
        timeBase = wrapBase | (uint64_t(timeHigh) << evt2::kTimeLowBits);
    }
};

struct Evt2Decoder {
    using State = Evt2xState;
    static constexpr Encoding kEncoding = Encoding::Evt2;
    static constexpr unsigned kWordBytes = 4;

    template <class Sink>
    static const uint8_t* decode(const uint8_t* p, const uint8_t* end, State& s, Sink& sink)
    {
        end = p + (size_t(end - p) & ~size_t(3));
        for (; p != end && !s.hasTimeHigh; p += 4) {
            const uint32_t w = load32(p);
            if (evt2::type(w) == evt2::TimeHigh) s.setTimeHigh(evt2::timeHighValue(w));
        }
        const uint64_t stopTime = sink.stopTime;
        State t = s;  // a local copy: the event stores cannot alias it
        typename Sink::Cursor c = sink.open();
        for (; p != end; p += 4) {
            const uint32_t w = load32(p);
            const uint32_t type = evt2::type(w);
            if (evt2::isEvent(type)) {  // CD_OFF, CD_ON
                const uint64_t time = t.timeBase | evt2::timeLow(w);
                if (time >= stopTime || !sink.room(c, 1)) break;
                sink.event(c, evt2::x(w), evt2::y(w), uint8_t(type), time);
            } else if (type == evt2::TimeHigh) {
                t.setTimeHigh(evt2::timeHighValue(w));
            }
            // EXT_TRIGGER, OTHERS, CONTINUED and unknown types are not events.
        }
        sink.close(c);
        s = t;
        return p;
    }
};

}  // namespace orvane::detail
