// The words of EVT 2.1: 64 bits, a 32-bit head laid out as an EVT 2.0 word
// (evt2_words.h: type, 6 bits of time, base x, y) and a 32-bit mask of 32
// pixels. As one little-endian 64-bit value the head is the high half; with
// "endianness=legacy" it is the low half (the first four bytes).
#pragma once

#include <cstdint>

#include "evt2_words.h"

namespace orvane::detail::evt21 {

using evt2::Code;
constexpr unsigned kVectorWidth = evt2::kVectorWidth;

constexpr unsigned headShift(bool legacy)
{
    return legacy ? 0 : 32;
}
constexpr uint32_t head(uint64_t w, bool legacy)
{
    return uint32_t(w >> headShift(legacy));
}
constexpr uint32_t mask(uint64_t w, bool legacy)
{
    return uint32_t(w >> (32 - headShift(legacy)));
}

// Word builders.
constexpr uint32_t vectorHead(unsigned polarity, uint64_t time, uint16_t baseX, uint16_t y)
{
    return evt2::event(polarity, time, baseX, y);
}
constexpr uint64_t word(uint32_t head, uint32_t mask, bool legacy)
{
    return (uint64_t(head) << headShift(legacy)) | (uint64_t(mask) << (32 - headShift(legacy)));
}

}  // namespace orvane::detail::evt21
