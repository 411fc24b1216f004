#include "filters/RefractoryFilter.h"

#include <algorithm>

#include "filters/keepPassing.h"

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
    Run run(*this);
    return keepPassing(run, width, height, first, last);
}

}  // namespace filters
