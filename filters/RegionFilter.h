#pragma once

#include "filters/FilterSettings.h"
#include "orvane/driver.h"

namespace filters {

// Keeps the events inside the region, in order, compacted to the front of
// [first, last); returns the end of those kept.
orvane::Event2D* keepRegion(const Region& region, orvane::Event2D* first, orvane::Event2D* last);

}  // namespace filters
