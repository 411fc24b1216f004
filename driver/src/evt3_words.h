// The words of EVT 3.0: 16 bits, the type in bits 15..12, the payload in
// bits 11..0. Named once here for the decoder, the time scans and the
// encoder.
#pragma once

#include <cstdint>

#include "decode_common.h"

namespace orvane::detail::evt3 {

enum Code : uint32_t {
    AddrY = 0x0,        // y in bits 10..0 (bit 11: master/slave flag)
    AddrX = 0x2,        // x in bits 10..0, polarity in bit 11: one event
    VectBaseX = 0x3,    // base x in bits 10..0, polarity in bit 11 for the vectors after it
    Vect12 = 0x4,       // 12-bit mask: an event at base x + i per set bit i; base x += 12
    Vect8 = 0x5,        // 8-bit mask: the same; base x += 8
    TimeLow = 0x6,      // low 12 bits of the time base
    Continued4 = 0x7,   // extra data
    TimeHigh = 0x8,     // high 12 bits of the time base
    ExtTrigger = 0xA,   // an external trigger (not an event)
    Others = 0xE,       // extra data
    Continued12 = 0xF,  // extra data
};

constexpr unsigned kTypeShift = 12;
constexpr uint32_t kPayloadMask = 0xFFF;     // TIME_LOW, TIME_HIGH, VECT_12 mask
constexpr uint32_t kCoordinateMask = 0x7FF;  // x or y
constexpr uint32_t kVect8Mask = 0xFF;
constexpr unsigned kPolarityShift = 11;
constexpr unsigned kVect12Width = 12;
constexpr unsigned kVect8Width = 8;
constexpr unsigned kTimeLowBits = 12;
constexpr unsigned kTimeHighBits = 12;

constexpr uint32_t type(uint32_t w)
{
    return w >> kTypeShift;
}
constexpr uint32_t payload(uint32_t w)
{
    return w & kPayloadMask;
}
constexpr uint16_t coordinate(uint32_t w)
{
    return uint16_t(w & kCoordinateMask);
}
constexpr uint8_t polarity(uint32_t w)
{
    return uint8_t((w >> kPolarityShift) & 1);
}

// The events a word holds: one for ADDR_X, one per set mask bit for VECT_12
// and VECT_8 (bits 11..8 of VECT_8 are not mask bits), none for the others.
inline unsigned eventCount(uint32_t w)
{
    switch (type(w)) {
        case AddrX:
            return 1;
        case Vect12:
            return bitCount(w & kPayloadMask);
        case Vect8:
            return bitCount(w & kVect8Mask);
        default:
            return 0;
    }
}

// Word builders.
constexpr uint16_t word(Code c, uint32_t payload)
{
    return uint16_t((uint32_t(c) << kTypeShift) | (payload & kPayloadMask));
}
constexpr uint16_t addrY(uint16_t y)
{
    return word(AddrY, y & kCoordinateMask);
}
constexpr uint16_t addrX(uint16_t x, unsigned p)
{
    return word(AddrX, (uint32_t(p & 1) << kPolarityShift) | (x & kCoordinateMask));
}
constexpr uint16_t vectBaseX(uint16_t x, unsigned p)
{
    return word(VectBaseX, (uint32_t(p & 1) << kPolarityShift) | (x & kCoordinateMask));
}
constexpr uint16_t vect12(uint32_t mask)
{
    return word(Vect12, mask);
}
constexpr uint16_t vect8(uint32_t mask)
{
    return word(Vect8, mask & kVect8Mask);
}
constexpr uint16_t timeLow(uint32_t t)
{
    return word(TimeLow, t);
}
constexpr uint16_t timeHigh(uint32_t t)
{
    return word(TimeHigh, t);
}

}  // namespace orvane::detail::evt3
