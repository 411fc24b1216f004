// Pieces shared by the decode cores: word loads, bit iteration and the
// time-high wrap rule.
//
// A decode core is a function template over a sink. The sink receives the
// events and decides where decoding stops. Its running state is a small
// `Cursor` that the core keeps in a local variable for the whole loop (so the
// event stores cannot alias it):
//   uint64_t stopTime;            the core returns before the first event word
//                                 whose time is >= stopTime (not consumed)
//   Cursor open(); void close(Cursor);   at the start and on every way out
//   bool room(Cursor&, unsigned n);      false stops the core before a word of up to n events
//   bool roomAhead(Cursor&, size_t n);   true: storage for n more events, and room() would
//                                        stop none of the words that write them
//   kStoresEvent2D                       true: the core may write Event2D at Cursor::out
//                                        itself (after roomAhead), past the kept ones too
//   void event(Cursor&, x, y, p, t);     one event
//   void vector(Cursor&, baseX, y, p, t, mask);  an event at baseX + i for each set bit i
//   void vector12(...)                   the same for a mask of at most 12 bits, after room(12)
// A core returns the position of the first word it did not consume.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace orvane::detail {

inline uint16_t load16(const uint8_t* p)
{
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}

inline uint32_t load32(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

inline uint64_t load64(const uint8_t* p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Index of the lowest set bit; mask must not be 0.
inline unsigned lowestBit(uint32_t mask)
{
#if defined(_MSC_VER)
    unsigned long i;
    _BitScanForward(&i, mask);
    return unsigned(i);
#else
    return unsigned(__builtin_ctz(mask));
#endif
}

inline unsigned bitCount(uint32_t v)
{
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0Fu;
    return (v * 0x01010101u) >> 24;
}

// Calls f(i) for each set bit i of mask, lowest first.
template <class F>
inline void forEachBit(uint32_t mask, F&& f)
{
    while (mask) {
        f(lowestBit(mask));
        mask &= mask - 1;
    }
}

// A time-high value that falls by more than half of its range means one wrap;
// a smaller fall is disorder in the data.
template <unsigned Bits>
inline bool isWrap(uint32_t previous, uint32_t value)
{
    return value + (uint32_t(1) << (Bits - 1)) < previous;
}

}  // namespace orvane::detail
