#include "filters/RegionFilter.h"

namespace filters {

orvane::Event2D* keepRegion(const Region& region, orvane::Event2D* first, orvane::Event2D* last)
{
    // x - region.x < width in unsigned arithmetic is region.x <= x < region.x + width.
    const unsigned x0 = region.x, y0 = region.y, w = region.width, h = region.height;
    orvane::Event2D* out = first;
    for (orvane::Event2D* e = first; e != last; ++e) {
        const bool inside = (unsigned(e->x) - x0 < w) & (unsigned(e->y) - y0 < h);
        *out = *e;
        out += inside;
    }
    return out;
}

}  // namespace filters
