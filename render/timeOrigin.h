#pragma once

#include <cstdint>

#include "orvane/driver.h"

namespace render {

// Times from this on (microseconds; September 2001 counted from 1970) are a
// wall clock's: no camera counts that long from its own start.
constexpr uint64_t kWallClockFromUs = uint64_t(1000000000) * 1000000;

// The time the viewer counts a recording's times from: its first event when
// the recording counts time on a wall clock (AEDAT 4: microseconds since
// 1970; a conversion that kept such times), so that its time text, seek bar,
// timeline and exports show the time since that event; 0 (its own times)
// for recordings that count from the camera's start, as raw EVT files do.
uint64_t timeOrigin(orvane::DvsFileReader& reader);

}  // namespace render
