#include "filters/RegionFilter.h"

namespace filters {

orvane::Event2D* keepRegion(const Region& region, orvane::Event2D* first, orvane::Event2D* last)
{
    return keepRegion(region, first, last, first);
}

orvane::Event2D* keepRegion(const Region& region, const orvane::Event2D* first, const orvane::Event2D* last,
                            orvane::Event2D* out)
{
    for (const orvane::Event2D* e = first; e != last; ++e) {
        const bool inside = inRegion(region, e->x, e->y);
        *out = *e;
        out += inside;
    }
    return out;
}

}  // namespace filters
