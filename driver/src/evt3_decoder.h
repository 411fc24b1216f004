// The EVT 3.0 decode core: 16-bit words, a state of row, vector base and
// time base (see decode_common.h for the sink protocol).
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode_common.h"
#include "evt3_row_words.h"
#include "evt3_words.h"
#include "raw_header.h"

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
    static constexpr Encoding kEncoding = Encoding::Evt3;
    static constexpr unsigned kWordBytes = 2;

    template <class Sink>
    static const uint8_t* decode(const uint8_t* p, const uint8_t* end, State& s, Sink& sink);

private:
    static constexpr uint64_t kWrap = uint64_t(1) << (evt3::kTimeHighBits + evt3::kTimeLowBits);

    static uint64_t timeOf(uint64_t wrapBase, uint32_t timeHigh, uint32_t timeLow)
    {
        return wrapBase | (uint64_t(timeHigh) << evt3::kTimeLowBits) | timeLow;
    }
    static void setTimeHigh(State& s, uint16_t value)
    {
        if (s.hasTimeHigh && isWrap<evt3::kTimeHighBits>(s.timeHigh, value)) s.wrapBase += kWrap;
        s.timeHigh = value;
        s.hasTimeHigh = true;
        s.time = timeOf(s.wrapBase, s.timeHigh, s.timeLow);
    }
    // Words before the first TIME_HIGH: keep the state, drop the events.
    static const uint8_t* beforeTimeBase(const uint8_t* p, const uint8_t* end, State& s)
    {
        for (; p != end; p += 2) {
            const uint16_t w = load16(p);
            switch (evt3::type(w)) {
                case evt3::AddrY:
                    s.y = evt3::coordinate(w);
                    break;
                case evt3::VectBaseX:
                    s.baseX = evt3::coordinate(w);
                    s.polarity = evt3::polarity(w);
                    break;
                case evt3::Vect12:
                    s.baseX = uint16_t(s.baseX + evt3::kVect12Width);
                    break;
                case evt3::Vect8:
                    s.baseX = uint16_t(s.baseX + evt3::kVect8Width);
                    break;
                case evt3::TimeLow:
                    s.timeLow = uint16_t(evt3::payload(w));
                    break;
                case evt3::TimeHigh:
                    setTimeHigh(s, uint16_t(evt3::payload(w)));
                    return p + 2;
                default:
                    break;
            }
        }
        return end;
    }
};

template <class Sink>
const uint8_t* Evt3Decoder::decode(const uint8_t* p, const uint8_t* end, State& s, Sink& sink)
{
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
    // Rows of single events, sixteen words at a time with AVX2 (then eight),
    // eight with SSE2, from four ADDR_Y or ADDR_X words in a row (fewer, as
    // in rows of vector words, are not worth it), while the run goes on and
    // the sink takes as many more events. Stops at the first word of another
    // type.
    const unsigned rowWidth = evt3::rowWordsWidth();
    auto rowsAhead = [&] {
        return rowWidth != 0 && !stop && size_t(end - p) >= 16 && evt3::areRowWords(load64(p)) &&
               sink.roomAhead(c, 8);
    };
    const bool wide = rowWidth == 16;
    auto rows = [&](auto& cursor) {  // generic: cursor.out exists for sinks that store Event2D
        if (wide) {
            while (size_t(end - p) >= 32 && sink.roomAhead(c, 16)) {
                const unsigned n = evt3::decodeRowWords16(p, cursor.out, y, time);
                p += 2 * n;
                if (n < 16) return;
            }
        }
        while (size_t(end - p) >= 16 && sink.roomAhead(c, 8)) {  // `stop` does not change here
            const unsigned n = evt3::decodeRowWords(p, cursor.out, y, time);
            p += 2 * n;
            if (n < 8) return;
        }
    };
    constexpr bool kRows = evt3::kHasRowWords && Sink::kStoresEvent2D;
    while (p != end) {
        const uint32_t w = load16(p);
        switch (evt3::type(w)) {
            case evt3::AddrY:  // most often followed by the row's single events
                y = evt3::coordinate(w);
                if (p + 2 != end) {
                    const uint32_t next = load16(p + 2);
                    if (evt3::type(next) == evt3::AddrX) {
                        if constexpr (kRows) {
                            if (rowsAhead()) {
                                rows(c);
                                continue;
                            }
                        }
                        if (stop || !sink.room(c, 1)) {
                            save();
                            return p + 2;
                        }
                        sink.event(c, evt3::coordinate(next), y, evt3::polarity(next), time);
                        p += 2;
                    }
                }
                break;
            case evt3::AddrX:  // one event
                if constexpr (kRows) {
                    if (rowsAhead()) {
                        rows(c);
                        continue;
                    }
                }
                if (stop || !sink.room(c, 1)) {
                    save();
                    return p;
                }
                sink.event(c, evt3::coordinate(w), y, evt3::polarity(w), time);
                break;
            case evt3::VectBaseX:
                baseX = evt3::coordinate(w);
                polarity = evt3::polarity(w);
                break;
            case evt3::Vect12:
                if (w & evt3::kPayloadMask) {
                    if (stop || !sink.room(c, evt3::kVect12Width)) {
                        save();
                        return p;
                    }
                    sink.vector12(c, baseX, y, polarity, time, w & evt3::kPayloadMask);
                }
                baseX = uint16_t(baseX + evt3::kVect12Width);
                break;
            case evt3::Vect8:
                if (w & evt3::kVect8Mask) {
                    if (stop || !sink.room(c, evt3::kVect12Width)) {
                        save();
                        return p;
                    }
                    sink.vector12(c, baseX, y, polarity, time, w & evt3::kVect8Mask);
                }
                baseX = uint16_t(baseX + evt3::kVect8Width);
                break;
            case evt3::TimeLow:
                timeLow = evt3::payload(w);
                time = timeOf(wrapBase, timeHigh, timeLow);
                stop = time >= stopTime;
                break;
            case evt3::TimeHigh:
                if (isWrap<evt3::kTimeHighBits>(timeHigh, evt3::payload(w))) wrapBase += kWrap;
                timeHigh = evt3::payload(w);
                time = timeOf(wrapBase, timeHigh, timeLow);
                stop = time >= stopTime;
                break;
            default:  // EXT_TRIGGER, CONTINUED_4, OTHERS, CONTINUED_12, unknown: not events
                break;
        }
        p += 2;
    }
    save();
    return end;
}

}  // namespace orvane::detail
