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

    // Whether any pixel is hot.
    bool anyHot() const { return !hot.empty(); }
    // The mask for a loop that runs several stages per event (it keeps the
    // mask's address in a register): whether the pixel (x, y), inside the
    // sensor, is hot. Only while anyHot().
    struct Lookup {
        const uint64_t* bits;
        size_t width;

        bool isHot(unsigned x, unsigned y) const
        {
            const size_t i = size_t(y) * width + x;
            return (bits[i / 64] >> (i % 64)) & 1;
        }
    };
    Lookup lookup() const { return {hot.data(), width}; }

private:
    unsigned width = 0;
    unsigned height = 0;
    // One bit per pixel in the events' coordinates, row after row (a small
    // table that stays in cache); empty: none hot.
    std::vector<uint64_t> hot;
};

}  // namespace filters
