// Writes an Event2D as two 64-bit words (x, y and polarity in the first,
// the time in the second): the decode loops' store, which compilers keep to
// two plain stores per event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "orvane/driver.h"

namespace orvane::formats {

static_assert(sizeof(Event2D) == 16 && offsetof(Event2D, x) == 0 && offsetof(Event2D, y) == 2 &&
                  offsetof(Event2D, polarity) == 4 && offsetof(Event2D, timestamp) == 8,
              "Event2D is x, y, polarity, then the time at byte 8");

inline void storeEvent(Event2D* out, uint16_t x, uint16_t y, uint8_t polarity, uint64_t t)
{
    const uint64_t words[2] = {uint64_t(x) | uint64_t(y) << 16 | uint64_t(polarity) << 32, t};
    std::memcpy(static_cast<void*>(out), words, 16);
}

}  // namespace orvane::formats
