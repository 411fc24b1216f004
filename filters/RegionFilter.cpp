/*
 * Keeps the in-region events in place: each is copied to out, which advances only when inRegion
 * holds.
 */
#include "filters/RegionFilter.h"

namespace filters {

orvane::Event2D* keepRegion(const Region& region, orvane::Event2D* first, orvane::Event2D* last)
{
    orvane::Event2D* out = first;
    for (orvane::Event2D* e = first; e != last; ++e) {
        const bool inside = inRegion(region, e->x, e->y);
        *out = *e;
        out += inside;
    }
    return out;
}

}  // namespace filters
