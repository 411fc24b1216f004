#pragma once

#include "orvane/driver.h"

namespace filters {

// Mirrors the events of a width x height sensor: x -> width - 1 - x (flipX),
// y -> height - 1 - y (flipY). Events outside the sensor are dropped (their
// mirror image does not exist); the others are kept in order, compacted to the
// front of [first, last). Returns the end of those kept.
orvane::Event2D* flipEvents(bool flipX, bool flipY, int width, int height, orvane::Event2D* first,
                            orvane::Event2D* last);

}  // namespace filters
