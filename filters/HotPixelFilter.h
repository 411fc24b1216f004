#pragma once

#include <cstdint>
#include <vector>

#include "filters/HotPixelMask.h"
#include "orvane/driver.h"

namespace filters {

// Drops the events of hot pixels. The mask is given in sensor coordinates;
// the events arrive after the flips, so the filter keeps the mask mirrored
// the same way. A mask of another size than the sensor's drops nothing.
class HotPixelFilter {
public:
    // width x height: the sensor's size.
    void setMask(const HotPixelMask& mask, bool flipX, bool flipY, int width, int height);
    // Keeps the events of pixels inside the sensor and not hot, in order,
    // compacted to the front of [first, last); returns the end of those kept.
    orvane::Event2D* apply(orvane::Event2D* first, orvane::Event2D* last) const;

private:
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> hot;  // in the events' coordinates; empty: none hot
};

}  // namespace filters
