#include "filters/BackgroundActivityFilter.h"

#include <algorithm>

#include "filters/prefetch.h"

namespace filters {

void BackgroundActivityFilter::resize(int width, int height)
{
    this->width = unsigned(width > 0 && height > 0 ? width : 0);
    this->height = unsigned(width > 0 && height > 0 ? height : 0);
    stride = size_t(this->width) + 2;
    lastTimes.assign(stride * (size_t(this->height) + 2), kNone);
}

void BackgroundActivityFilter::reset()
{
    std::fill(lastTimes.begin(), lastTimes.end(), kNone);
}

orvane::Event2D* BackgroundActivityFilter::apply(orvane::Event2D* first, orvane::Event2D* last)
{
    uint64_t* times = lastTimes.data();
    const size_t s = stride;
    const uint64_t w = window;
    const uint32_t needed = neighbours;
    if (width == 0) return first;
    orvane::Event2D* out = first;
    // The pixels' rows of an event a few places ahead are fetched early:
    // events land all over the sensor, and the three rows around one are
    // rarely in cache.
    constexpr ptrdiff_t kAhead = 32;
    for (orvane::Event2D* e = first; e != last; ++e) {
        if (last - e > kAhead) {
            const unsigned ax = std::min(unsigned(e[kAhead].x), width - 1);
            const unsigned ay = std::min(unsigned(e[kAhead].y), height - 1);
            const uint64_t* p = times + (size_t(ay) + 1) * s + ax + 1;
            prefetch(p - s);
            prefetchForWrite(p);
            prefetch(p + s);
        }
        const unsigned x = e->x, y = e->y;
        if ((x >= width) | (y >= height)) continue;
        const uint64_t t = e->timestamp;
        uint64_t* centre = times + (size_t(y) + 1) * s + x + 1;
        // t' <= t and t - t' <= w; kNone is never <= t.
        auto recent = [t, w](uint64_t tp) { return unsigned((tp <= t) & (t - tp <= w)); };
        const uint64_t* above = centre - s;
        const uint64_t* below = centre + s;
        const uint32_t support = recent(above[-1]) + recent(above[0]) + recent(above[1]) +
                                 recent(centre[-1]) + recent(centre[1]) + recent(below[-1]) +
                                 recent(below[0]) + recent(below[1]);
        *centre = t;
        *out = *e;
        out += support >= needed;
    }
    return out;
}

}  // namespace filters
