// The EVT 2.1 decode core: 64-bit words, a 32-bit head and a 32-bit mask of
// 32 pixels (see decode_common.h for the sink protocol).
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode_common.h"
#include "evt21_words.h"
#include "evt2_decoder.h"

namespace orvane::detail {

struct Evt21State : Evt2xState {
    bool legacy = false;  // "endianness=legacy": head in the first 32-bit half
};

struct Evt21Decoder {
    using State = Evt21State;
    static constexpr Encoding kEncoding = Encoding::Evt21;
    static constexpr unsigned kWordBytes = 8;

    template <class Sink>
    static const uint8_t* decode(const uint8_t* p, const uint8_t* end, State& s, Sink& sink)
    {
        end = p + (size_t(end - p) & ~size_t(7));
        const bool legacy = s.legacy;
        for (; p != end && !s.hasTimeHigh; p += 8) {
            const uint32_t head = evt21::head(load64(p), legacy);
            if (evt2::type(head) == evt2::TimeHigh) s.setTimeHigh(evt2::timeHighValue(head));
        }
        const uint64_t stopTime = sink.stopTime;
        State t = s;  // a local copy: the event stores cannot alias it
        typename Sink::Cursor c = sink.open();
        for (; p != end; p += 8) {
            const uint64_t w = load64(p);
            const uint32_t head = evt21::head(w, legacy);
            const uint32_t mask = evt21::mask(w, legacy);
            const uint32_t type = evt2::type(head);
            if (evt2::isEvent(type)) {  // negative, positive: a vector of 32 pixels
                if (mask == 0) continue;
                const uint64_t time = t.timeBase | evt2::timeLow(head);
                if (time >= stopTime || !sink.room(c, evt21::kVectorWidth)) break;
                sink.vector(c, evt2::x(head), evt2::y(head), uint8_t(type), time, mask);
            } else if (type == evt2::TimeHigh) {
                t.setTimeHigh(evt2::timeHighValue(head));
            }
        }
        sink.close(c);
        s = t;
        return p;
    }
};

}  // namespace orvane::detail
