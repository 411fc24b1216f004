#include "filters/RefractoryFilter.h"

#include <algorithm>

namespace filters {

void RefractoryFilter::resize(int width, int height)
{
    this->width = unsigned(width > 0 && height > 0 ? width : 0);
    this->height = unsigned(width > 0 && height > 0 ? height : 0);
    times.resize(size_t(this->width) * size_t(this->height));
    times.setReach(period);
}

void RefractoryFilter::reset()
{
    times.reset();
}

void RefractoryFilter::setPeriod(uint64_t periodUs)
{
    period = periodUs;
    // Covered times are less than 2^32 apart: a longer period is as good as
    // 2^32 - 1 on them (and spans past the table's reach are measured in full).
    period32 = uint32_t(std::min<uint64_t>(periodUs, PixelTimes::kNone));
    times.setReach(period);
}

bool RefractoryFilter::passesWide(unsigned x, unsigned y, uint64_t t)
{
    PixelTimes::FullTime& previous = times.wideCells()[size_t(y) * width + x];
    const bool passed = !previous.set || (previous.time < t && t - previous.time > period);
    if (passed) previous = {t, true};
    return passed;
}

orvane::Event2D* RefractoryFilter::apply(orvane::Event2D* first, orvane::Event2D* last)
{
    if (width == 0) return first;
    orvane::Event2D* out = first;
    Run run(*this);
    // The pixel of an event a few places ahead is fetched early: events land
    // all over the sensor.
    constexpr ptrdiff_t kAhead = 32;
    for (orvane::Event2D* e = first; e != last; ++e) {
        if (last - e > kAhead) run.fetchAhead(e[kAhead].x, e[kAhead].y);
        const unsigned x = e->x, y = e->y;
        if ((x >= width) | (y >= height)) continue;
        const bool passed = run.passes(x, y, e->timestamp);
        *out = *e;
        out += passed;
    }
    return out;
}

}  // namespace filters
