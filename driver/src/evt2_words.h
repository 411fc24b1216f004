// The words of EVT 2.0 (32 bits) and the heads of EVT 2.1 words (the 32-bit
// half that is not the mask): the type in bits 31..28, then 6 bits of time,
// x (EVT 2.1: the base x of 32 pixels) and y. Named once here for the
// decoders and the encoders.
#pragma once

#include <cstdint>

namespace orvane::detail::evt2 {

enum Code : uint32_t {
    CdOff = 0x0,       // an event (EVT 2.1: a vector) of polarity 0
    CdOn = 0x1,        // the same, polarity 1
    TimeHigh = 0x8,    // time bits 33..6 in bits 27..0
    ExtTrigger = 0xA,  // an external trigger (not an event)
    Others = 0xE,      // extra data
    Continued = 0xF,   // extra data
};

constexpr unsigned kTypeShift = 28;
constexpr uint32_t kTimeHighMask = 0x0FFFFFFF;
constexpr unsigned kTimeLowShift = 22;
constexpr uint32_t kTimeLowMask = 63;
constexpr unsigned kTimeLowBits = 6;
constexpr unsigned kTimeHighBits = 28;
constexpr unsigned kXShift = 11;
constexpr uint32_t kCoordinateMask = 0x7FF;
constexpr unsigned kVectorWidth = 32;  // EVT 2.1 pixels per mask

constexpr uint32_t type(uint32_t w)
{
    return w >> kTypeShift;
}
constexpr bool isEvent(uint32_t type)
{
    return type <= CdOn;
}
constexpr uint32_t timeLow(uint32_t w)
{
    return (w >> kTimeLowShift) & kTimeLowMask;
}
constexpr uint32_t timeHighValue(uint32_t w)
{
    return w & kTimeHighMask;
}
constexpr uint16_t x(uint32_t w)
{
    return uint16_t((w >> kXShift) & kCoordinateMask);
}
constexpr uint16_t y(uint32_t w)
{
    return uint16_t(w & kCoordinateMask);
}

// Word builders.
constexpr uint32_t event(unsigned polarity, uint64_t time, uint16_t x, uint16_t y)
{
    return (uint32_t(polarity ? CdOn : CdOff) << kTypeShift) |
           (uint32_t(time & kTimeLowMask) << kTimeLowShift) | (uint32_t(x & kCoordinateMask) << kXShift) |
           (y & kCoordinateMask);
}
constexpr uint32_t timeHigh(uint64_t value)
{
    return (uint32_t(TimeHigh) << kTypeShift) | uint32_t(value & kTimeHighMask);
}

}  // namespace orvane::detail::evt2
