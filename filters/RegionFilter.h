#pragma once

#include "filters/FilterSettings.h"
#include "orvane/driver.h"

namespace filters {

// Whether (x, y) lies in the region: x - region.x < width in unsigned
// arithmetic is region.x <= x < region.x + width.
inline bool inRegion(const Region& region, unsigned x, unsigned y)
{
    return (x - unsigned(region.x) < unsigned(region.width)) &
           (y - unsigned(region.y) < unsigned(region.height));
}

// Keeps the events inside the region, in order, compacted to the front of
// [first, last); returns the end of those kept.
orvane::Event2D* keepRegion(const Region& region, orvane::Event2D* first, orvane::Event2D* last);

}  // namespace filters
