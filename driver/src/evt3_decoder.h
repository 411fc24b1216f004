// The EVT 3.0 decode core: 16-bit words, a state of row, vector base and
// time base (see decode_common.h for the sink protocol).
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode_common.h"

namespace orvane::detail {

struct Evt3State {
    uint64_t time = 0;         // time of the next events: wraps, time high and time low, µs
    uint64_t wrapBase = 0;     // number of 24-bit wraps seen, times 2^24
    uint16_t timeHigh = 0;     // last TIME_HIGH payload
    uint16_t timeLow = 0;      // last TIME_LOW payload
    uint16_t y = 0;            // current row (ADDR_Y)
    uint16_t baseX = 0;        // x of bit 0 of the next vector word
    uint8_t polarity = 0;      // polarity of the vector events
    bool hasTimeHigh = false;  // a TIME_HIGH has been read; events before it are dropped
};

struct Evt3Decoder {
    using State = Evt3State;
    static constexpr unsigned kWordBytes = 2;

    template <class Sink>
    static const uint8_t* decode(const uint8_t* p, const uint8_t* end, State& s, Sink& sink);

private:
    static void setTimeHigh(State& s, uint16_t value) {
        if (s.hasTimeHigh && isWrap<12>(s.timeHigh, value)) s.wrapBase += uint64_t(1) << 24;
        s.timeHigh = value;
        s.hasTimeHigh = true;
        s.time = s.wrapBase | (uint64_t(s.timeHigh) << 12) | s.timeLow;
    }
    // Words before the first TIME_HIGH: keep the state, drop the events.
    static const uint8_t* beforeTimeBase(const uint8_t* p, const uint8_t* end, State& s) {
        for (; p != end; p += 2) {
            const uint16_t w = load16(p);
            switch (w >> 12) {
            case 0x0: s.y = w & 0x7FF; break;
            case 0x3: s.baseX = w & 0x7FF; s.polarity = (w >> 11) & 1; break;
            case 0x4: s.baseX = uint16_t(s.baseX + 12); break;
            case 0x5: s.baseX = uint16_t(s.baseX + 8); break;
            case 0x6: s.timeLow = w & 0xFFF; break;
            case 0x8: setTimeHigh(s, w & 0xFFF); return p + 2;
            default: break;
            }
        }
        return end;
    }
};

template <class Sink>
const uint8_t* Evt3Decoder::decode(const uint8_t* p, const uint8_t* end, State& s, Sink& sink) {
    end = p + (size_t(end - p) & ~size_t(1));
    if (!s.hasTimeHigh) {
        p = beforeTimeBase(p, end, s);
        if (p == end) return end;
    }
    // The state lives in locals inside the loop and goes back to `s` on
    // every way out.
    uint64_t time = s.time;
    uint64_t wrapBase = s.wrapBase;
    uint32_t timeHigh = s.timeHigh;
    uint32_t timeLow = s.timeLow;
    uint16_t y = s.y;
    uint16_t baseX = s.baseX;
    uint8_t polarity = s.polarity;
    typename Sink::Cursor c = sink.open();
    auto save = [&] {
        sink.close(c);
        s.time = time;
        s.wrapBase = wrapBase;
        s.timeHigh = uint16_t(timeHigh);
        s.timeLow = uint16_t(timeLow);
        s.y = y;
        s.baseX = baseX;
        s.polarity = polarity;
    };
    const uint64_t stopTime = sink.stopTime;
    bool stop = time >= stopTime;  // the current time base ends the run
    for (; p != end; p += 2) {
        const uint32_t w = load16(p);
        switch (w >> 12) {
        case 0x0:  // ADDR_Y, most often followed by the row's single event
            y = uint16_t(w & 0x7FF);
            if (p + 2 != end) {
                const uint32_t next = load16(p + 2);
                if ((next >> 12) == 0x2) {
                    if (stop || !sink.room(c, 1)) {
                        save();
                        return p + 2;
                    }
                    sink.event(c, uint16_t(next & 0x7FF), y, uint8_t((next >> 11) & 1), time);
                    p += 2;
                }
            }
            break;
        case 0x2:  // ADDR_X: one event
            if (stop || !sink.room(c, 1)) {
                save();
                return p;
            }
            sink.event(c, uint16_t(w & 0x7FF), y, uint8_t((w >> 11) & 1), time);
            break;
        case 0x3:  // VECT_BASE_X
            baseX = uint16_t(w & 0x7FF);
            polarity = uint8_t((w >> 11) & 1);
            break;
        case 0x4:  // VECT_12
            if (w & 0xFFF) {
                if (stop || !sink.room(c, 12)) {
                    save();
                    return p;
                }
                sink.vector12(c, baseX, y, polarity, time, w & 0xFFFu);
            }
            baseX = uint16_t(baseX + 12);
            break;
        case 0x5:  // VECT_8
            if (w & 0xFF) {
                if (stop || !sink.room(c, 12)) {
                    save();
                    return p;
                }
                sink.vector12(c, baseX, y, polarity, time, w & 0xFFu);
            }
            baseX = uint16_t(baseX + 8);
            break;
        case 0x6:  // TIME_LOW
            timeLow = w & 0xFFF;
            time = wrapBase | (uint64_t(timeHigh) << 12) | timeLow;
            stop = time >= stopTime;
            break;
        case 0x8:  // TIME_HIGH
            if (isWrap<12>(timeHigh, w & 0xFFF)) wrapBase += uint64_t(1) << 24;
            timeHigh = w & 0xFFF;
            time = wrapBase | (uint64_t(timeHigh) << 12) | timeLow;
            stop = time >= stopTime;
            break;
        default:  // EXT_TRIGGER, CONTINUED_4, OTHERS, CONTINUED_12, unknown: not events
            break;
        }
    }
    save();
    return end;
}

}  // namespace orvane::detail
