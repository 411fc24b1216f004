#include "filters/BackgroundActivityFilter.h"

#include <algorithm>

#include "filters/keepPassing.h"

namespace filters {

void BackgroundActivityFilter::resize(int width, int height)
{
    this->width = unsigned(width > 0 && height > 0 ? width : 0);
    this->height = unsigned(width > 0 && height > 0 ? height : 0);
    stride = size_t(this->width) + 2;
    times.resize(this->width == 0 ? 0 : stride * (size_t(this->height) + 2));
    times.setReach(window);
}

void BackgroundActivityFilter::reset()
{
    times.reset();
}

void BackgroundActivityFilter::setWindow(uint64_t windowUs)
{
    window = windowUs;
    // Covered times are less than 2^32 apart: a longer window is as good as
    // 2^32 - 1 on them (and spans past the table's reach are measured in full).
    window32 = uint32_t(std::min<uint64_t>(windowUs, PixelTimes::kNone));
    times.setReach(window);
}

bool BackgroundActivityFilter::passesWide(unsigned x, unsigned y, uint64_t t)
{
    PixelTimes::FullTime* centre = times.wideCells() + (size_t(y) + 1) * stride + x + 1;
    const uint64_t w = window;
    const PixelTimes::FullTime* above = centre - stride;
    const PixelTimes::FullTime* below = centre + stride;
    auto recent = [t, w](const PixelTimes::FullTime& c) {
        return unsigned(c.set && c.time <= t && t - c.time <= w);
    };
    const unsigned support = recent(above[-1]) + recent(above[0]) + recent(above[1]) + recent(centre[-1]) +
                             recent(centre[1]) + recent(below[-1]) + recent(below[0]) + recent(below[1]);
    *centre = {t, true};
    return support >= neighbours;
}

orvane::Event2D* BackgroundActivityFilter::apply(orvane::Event2D* first, orvane::Event2D* last)
{
    if (width == 0) return first;
    Run run(*this);
    return keepPassing(run, width, height, first, last);
}

}  // namespace filters
