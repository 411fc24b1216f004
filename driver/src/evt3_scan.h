// Fast passes over EVT 3.0 words that need only the time: counting events
// and following their running maximum while building the index, and moving
// to the first event of a window after a seek. They keep the time state of
// Evt3State up to date but not the row state (y, vector base, polarity);
// RowStateSearch recovers that afterwards from the words behind.
//
// Eight words are looked at together (SSE2 on x86-64, plain code elsewhere);
// a group holding a TIME_HIGH goes word by word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode_common.h"
#include "evt3_decoder.h"
#include "evt3_words.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVANE_EVT3_SSE2 1
#endif

namespace orvane::detail {

struct Evt3TimeScan {
    uint64_t count = 0;    // events passed
    uint64_t maxTime = 0;  // running maximum of their times (when count > 0)
};

// Scans from p while every event is earlier than stopTime; returns the first
// word not consumed: the start of the group of eight words holding the first
// event at or after stopTime (or one such word), or end. The state must have
// seen a TIME_HIGH.
const uint8_t* scanEvt3Times(const uint8_t* p, const uint8_t* end, Evt3State& s, uint64_t stopTime,
                             Evt3TimeScan& out);

// Finds the row state (y, vector base, polarity) at a position from the
// words behind it, fed piece by piece going backward.
class RowStateSearch {
public:
    // Feeds the words [begin, end), the piece just before the previous one.
    // True once everything is found.
    bool feed(const uint8_t* begin, const uint8_t* end);
    bool done() const { return haveY && haveBase; }
    // Writes the row state into s; what was not found comes from `known`,
    // the full state where the search stopped.
    void finish(const Evt3State& known, Evt3State& s) const;

private:
    void word(uint32_t w);

    bool haveY = false, haveBase = false;
    uint16_t y = 0, baseX = 0;
    uint8_t polarity = 0;
    uint16_t advance = 0;  // vector words between the last VECT_BASE_X and the position
};

namespace evt3scan_detail {

// One word of the time-only pass; false when it is an event at or after stopTime.
inline bool timeWord(uint32_t w, Evt3State& s, uint64_t stopTime, Evt3TimeScan& out)
{
    switch (evt3::type(w)) {
        case evt3::TimeLow:
            s.timeLow = uint16_t(evt3::payload(w));
            s.time = s.wrapBase | (uint64_t(s.timeHigh) << evt3::kTimeLowBits) | s.timeLow;
            return true;
        case evt3::TimeHigh:
            if (isWrap<evt3::kTimeHighBits>(s.timeHigh, evt3::payload(w)))
                s.wrapBase += uint64_t(1) << (evt3::kTimeHighBits + evt3::kTimeLowBits);
            s.timeHigh = uint16_t(evt3::payload(w));
            s.time = s.wrapBase | (uint64_t(s.timeHigh) << evt3::kTimeLowBits) | s.timeLow;
            return true;
        default:
            break;
    }
    const unsigned n = evt3::eventCount(w);
    if (n == 0) return true;
    if (s.time >= stopTime) return false;
    if (out.count == 0 || s.time > out.maxTime) out.maxTime = s.time;
    out.count += n;
    return true;
}

}  // namespace evt3scan_detail

inline const uint8_t* scanEvt3Times(const uint8_t* p, const uint8_t* end, Evt3State& s, uint64_t stopTime,
                                    Evt3TimeScan& out)
{
    using evt3scan_detail::timeWord;
    end = p + (size_t(end - p) & ~size_t(1));
#if defined(ORVANE_EVT3_SSE2)
    const __m128i typeTimeLow = _mm_set1_epi16(evt3::TimeLow), typeTimeHigh = _mm_set1_epi16(evt3::TimeHigh);
    const __m128i typeX = _mm_set1_epi16(evt3::AddrX), type12 = _mm_set1_epi16(evt3::Vect12);
    const __m128i type8 = _mm_set1_epi16(evt3::Vect8), one = _mm_set1_epi16(1);
    const __m128i low12 = _mm_set1_epi16(evt3::kPayloadMask), low8 = _mm_set1_epi16(evt3::kVect8Mask);
    const __m128i m5555 = _mm_set1_epi16(0x5555), m3333 = _mm_set1_epi16(0x3333);
    const __m128i m0f0f = _mm_set1_epi16(0x0F0F), m001f = _mm_set1_epi16(0x001F);
    const __m128i laneIndex =
        _mm_setr_epi16(0, 1 << 12, 2 << 12, 3 << 12, 4 << 12, 5 << 12, 6 << 12, 7 << 12);
    const __m128i none = _mm_set1_epi16(-1);
    const __m128i fill1 = _mm_setr_epi16(-1, 0, 0, 0, 0, 0, 0, 0);
    const __m128i fill2 = _mm_setr_epi16(-1, -1, 0, 0, 0, 0, 0, 0);
    const __m128i fill4 = _mm_setr_epi16(-1, -1, -1, -1, 0, 0, 0, 0);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i type = _mm_srli_epi16(v, evt3::kTypeShift);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(type, typeTimeHigh))) {
            // A new time high (rare): word by word.
            for (const uint8_t* q = p + 16; p != q; p += 2)
                if (!timeWord(load16(p), s, stopTime, out)) return p;
            continue;
        }
        // Events per word: 1 for ADDR_X, the set bits of a vector mask.
        __m128i mask = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi16(type, type12), _mm_and_si128(v, low12)),
                                    _mm_and_si128(_mm_cmpeq_epi16(type, type8), _mm_and_si128(v, low8)));
        mask = _mm_sub_epi16(mask, _mm_and_si128(_mm_srli_epi16(mask, 1), m5555));
        mask = _mm_add_epi16(_mm_and_si128(mask, m3333), _mm_and_si128(_mm_srli_epi16(mask, 2), m3333));
        mask = _mm_and_si128(_mm_add_epi16(mask, _mm_srli_epi16(mask, 4)), m0f0f);
        mask = _mm_and_si128(_mm_add_epi16(mask, _mm_srli_epi16(mask, 8)), m001f);
        const __m128i n = _mm_add_epi16(mask, _mm_and_si128(_mm_cmpeq_epi16(type, typeX), one));
        const __m128i isEvent = _mm_cmpgt_epi16(n, _mm_setzero_si128());
        const __m128i isTimeLow = _mm_cmpeq_epi16(type, typeTimeLow);
        const int eventBits = _mm_movemask_epi8(isEvent);
        const int timeLowBits = _mm_movemask_epi8(isTimeLow);
        if (eventBits == 0 && timeLowBits == 0) {
            p += 16;
            continue;
        }
        // The time low each word sees: the last TIME_LOW at or before it
        // (lane index in the top bits so that a running maximum finds it).
        __m128i tl = _mm_or_si128(_mm_and_si128(isTimeLow, _mm_or_si128(_mm_and_si128(v, low12), laneIndex)),
                                  _mm_andnot_si128(isTimeLow, none));
        tl = _mm_max_epi16(tl, _mm_or_si128(_mm_slli_si128(tl, 2), fill1));
        tl = _mm_max_epi16(tl, _mm_or_si128(_mm_slli_si128(tl, 4), fill2));
        tl = _mm_max_epi16(tl, _mm_or_si128(_mm_slli_si128(tl, 8), fill4));
        const __m128i noneBefore = _mm_cmpeq_epi16(tl, none);
        const __m128i carried = _mm_set1_epi16(int16_t(s.timeLow));
        tl = _mm_or_si128(_mm_and_si128(noneBefore, carried),
                          _mm_andnot_si128(noneBefore, _mm_and_si128(tl, low12)));
        if (eventBits) {
            __m128i et = _mm_or_si128(_mm_and_si128(isEvent, tl), _mm_andnot_si128(isEvent, none));
            et = _mm_max_epi16(et, _mm_shuffle_epi32(et, _MM_SHUFFLE(1, 0, 3, 2)));
            et = _mm_max_epi16(et, _mm_shuffle_epi32(et, _MM_SHUFFLE(2, 3, 0, 1)));
            et = _mm_max_epi16(et, _mm_shufflelo_epi16(_mm_shufflehi_epi16(et, _MM_SHUFFLE(2, 3, 0, 1)),
                                                       _MM_SHUFFLE(2, 3, 0, 1)));
            const uint64_t blockMax =
                s.wrapBase | (uint64_t(s.timeHigh) << evt3::kTimeLowBits) | uint16_t(_mm_cvtsi128_si32(et));
            if (blockMax >= stopTime) return p;
            const __m128i sums = _mm_sad_epu8(n, _mm_setzero_si128());
            const uint64_t events =
                uint64_t(_mm_cvtsi128_si32(sums)) + uint64_t(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
            if (out.count == 0 || blockMax > out.maxTime) out.maxTime = blockMax;
            out.count += events;
        }
        s.timeLow = uint16_t(_mm_extract_epi16(tl, 7));
        s.time = s.wrapBase | (uint64_t(s.timeHigh) << evt3::kTimeLowBits) | s.timeLow;
        p += 16;
    }
#endif
    for (; p != end; p += 2)
        if (!timeWord(load16(p), s, stopTime, out)) return p;
    return end;
}

inline void RowStateSearch::word(uint32_t w)
{
    const uint32_t type = evt3::type(w);
    if (!haveY && type == evt3::AddrY) {
        y = evt3::coordinate(w);
        haveY = true;
    }
    if (!haveBase) {
        if (type == evt3::VectBaseX) {
            baseX = uint16_t(evt3::coordinate(w) + advance);
            polarity = evt3::polarity(w);
            haveBase = true;
        } else if (type == evt3::Vect12) {
            advance = uint16_t(advance + evt3::kVect12Width);
        } else if (type == evt3::Vect8) {
            advance = uint16_t(advance + evt3::kVect8Width);
        }
    }
}

inline bool RowStateSearch::feed(const uint8_t* begin, const uint8_t* end)
{
    const uint8_t* q = begin + (size_t(end - begin) & ~size_t(1));
#if defined(ORVANE_EVT3_SSE2)
    const __m128i typeY = _mm_set1_epi16(evt3::AddrY), typeBase = _mm_set1_epi16(evt3::VectBaseX);
    const __m128i type12 = _mm_set1_epi16(evt3::Vect12), type8 = _mm_set1_epi16(evt3::Vect8);
    while (q - begin >= 16 && !done()) {
        const __m128i type =
            _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q - 16)), evt3::kTypeShift);
        const bool rowHere = !haveY && _mm_movemask_epi8(_mm_cmpeq_epi16(type, typeY));
        const bool baseHere = !haveBase && _mm_movemask_epi8(_mm_cmpeq_epi16(type, typeBase));
        if (rowHere || baseHere) {
            for (int k = 0; k < 8; ++k) {
                q -= 2;
                word(load16(q));
            }
            continue;
        }
        if (!haveBase) {
            const unsigned vect12 = bitCount(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(type, type12)))) / 2;
            const unsigned vect8 = bitCount(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(type, type8)))) / 2;
            advance = uint16_t(advance + evt3::kVect12Width * vect12 + evt3::kVect8Width * vect8);
        }
        q -= 16;
    }
#endif
    while (q != begin && !done()) {
        q -= 2;
        word(load16(q));
    }
    return done();
}

inline void RowStateSearch::finish(const Evt3State& known, Evt3State& s) const
{
    s.y = haveY ? y : known.y;
    if (haveBase) {
        s.baseX = baseX;
        s.polarity = polarity;
    } else {
        s.baseX = uint16_t(known.baseX + advance);
        s.polarity = known.polarity;
    }
}

}  // namespace orvane::detail
