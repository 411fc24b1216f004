#pragma once

#include <cstdint>
#include <memory>

#include "filters/HotPixelMask.h"

namespace filters {

// A rectangle of the sensor in its own pixel coordinates (before any flip).
struct Region {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;

    bool empty() const { return width == 0 || height == 0; }
    bool operator==(const Region& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// The filter chain's settings: each stage on or off with its parameters.
// The stages run in this order.
struct FilterSettings {
    // 1. Events outside the region are dropped.
    bool regionOn = false;
    Region region;
    // 2. x -> width - 1 - x, y -> height - 1 - y.
    bool flipX = false;
    bool flipY = false;
    // 3. Events of the mask's hot pixels are dropped. The mask is in sensor
    // coordinates (before the flips); a mask of another size than the
    // sensor's drops nothing.
    bool hotPixelsOn = false;
    std::shared_ptr<const HotPixelMask> hotPixels;
    // 4. An event passes when its pixel's last passed event is more than
    // refractoryUs earlier (or it has none).
    bool refractoryOn = false;
    uint64_t refractoryUs = 1000;
    // 5. An event passes when at least activityNeighbours of its 8
    // neighbours hold a most recent event at most activityUs earlier.
    bool activityOn = false;
    uint64_t activityUs = 10000;
    uint32_t activityNeighbours = 1;

    // Any stage changes what is drawn.
    bool anyOn() const { return regionOn || flipX || flipY || hotPixelsOn || refractoryOn || activityOn; }
};

}  // namespace filters
