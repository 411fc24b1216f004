#pragma once

#include "orvane/driver.h"

namespace filters {

// The mirror images of the pixels of a width x height sensor: x -> width -
// 1 - x (flipX), y -> height - 1 - y (flipY).
class Flip {
public:
    Flip(bool flipX, bool flipY, int width, int height)
        : w(unsigned(width > 0 ? width : 0)),
          h(unsigned(height > 0 ? height : 0)),
          // x' = addX + mulX * x: width - 1 - x when flipping, x otherwise.
          mulX(flipX ? unsigned(-1) : 1u),
          addX(flipX ? w - 1 : 0u),
          mulY(flipY ? unsigned(-1) : 1u),
          addY(flipY ? h - 1 : 0u)
    {
    }
    bool inside(unsigned x, unsigned y) const { return (x < w) & (y < h); }
    unsigned x(unsigned x) const { return addX + mulX * x; }
    unsigned y(unsigned y) const { return addY + mulY * y; }

private:
    unsigned w, h, mulX, addX, mulY, addY;
};

// Mirrors the events of a width x height sensor: x -> width - 1 - x (flipX),
// y -> height - 1 - y (flipY). Events outside the sensor are dropped (their
// mirror image does not exist); the others are kept in order, compacted to the
// front of [first, last). Returns the end of those kept.
orvane::Event2D* flipEvents(bool flipX, bool flipY, int width, int height, orvane::Event2D* first,
                            orvane::Event2D* last);

}  // namespace filters
