#include "filters/RefractoryFilter.h"

#include <algorithm>

#include "filters/prefetch.h"

namespace filters {

void RefractoryFilter::resize(int width, int height)
{
    this->width = unsigned(width > 0 && height > 0 ? width : 0);
    this->height = unsigned(width > 0 && height > 0 ? height : 0);
    lastPassed.assign(size_t(this->width) * size_t(this->height), kNone);
}

void RefractoryFilter::reset()
{
    std::fill(lastPassed.begin(), lastPassed.end(), kNone);
}

orvane::Event2D* RefractoryFilter::apply(orvane::Event2D* first, orvane::Event2D* last)
{
    if (width == 0) return first;
    uint64_t* times = lastPassed.data();
    const uint64_t r = period;
    orvane::Event2D* out = first;
    // The pixel of an event a few places ahead is fetched early: events land
    // all over the sensor.
    constexpr ptrdiff_t kAhead = 32;
    for (orvane::Event2D* e = first; e != last; ++e) {
        if (last - e > kAhead) {
            const unsigned ax = std::min(unsigned(e[kAhead].x), width - 1);
            const unsigned ay = std::min(unsigned(e[kAhead].y), height - 1);
            prefetchForWrite(times + size_t(ay) * width + ax);
        }
        const unsigned x = e->x, y = e->y;
        if ((x >= width) | (y >= height)) continue;
        uint64_t& previous = times[size_t(y) * width + x];
        const uint64_t t = e->timestamp;
        // No passed event yet, or one more than the period before t (never
        // one after t).
        const bool passes = (previous == kNone) | ((previous < t) & (t - previous > r));
        if (passes) previous = t;
        *out = *e;
        out += passes;
    }
    return out;
}

}  // namespace filters
