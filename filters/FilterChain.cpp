#include "filters/FilterChain.h"

#include "filters/FlipFilter.h"
#include "filters/RegionFilter.h"

namespace filters {

namespace {

bool sameSettings(const FilterSettings& a, const FilterSettings& b)
{
    return a.regionOn == b.regionOn && a.region == b.region && a.flipX == b.flipX && a.flipY == b.flipY &&
           a.hotPixelsOn == b.hotPixelsOn && a.hotPixels == b.hotPixels && a.refractoryOn == b.refractoryOn &&
           a.refractoryUs == b.refractoryUs && a.activityOn == b.activityOn && a.activityUs == b.activityUs &&
           a.activityNeighbours == b.activityNeighbours;
}

}  // namespace

FilterChain::FilterChain(int width, int height) : width_(width), height_(height)
{
    configure();
}

void FilterChain::setSensorSize(int width, int height)
{
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    configure();
}

void FilterChain::setSettings(const FilterSettings& settings)
{
    if (sameSettings(settings, current)) return;
    current = settings;
    configure();
}

void FilterChain::reset()
{
    if (current.refractoryOn) refractory.reset();
    if (current.activityOn) activity.reset();
}

void FilterChain::configure()
{
    static const HotPixelMask kNoMask;
    const HotPixelMask& mask = current.hotPixelsOn && current.hotPixels ? *current.hotPixels : kNoMask;
    hotPixels.setMask(mask, current.flipX, current.flipY, width_, height_);
    // The pixels' times take memory only while their stage is on.
    refractory.resize(current.refractoryOn ? width_ : 0, current.refractoryOn ? height_ : 0);
    refractory.setPeriod(current.refractoryUs);
    activity.resize(current.activityOn ? width_ : 0, current.activityOn ? height_ : 0);
    activity.setWindow(current.activityUs);
    activity.setNeighbours(current.activityNeighbours);
}

orvane::Event2D* FilterChain::apply(orvane::Event2D* first, orvane::Event2D* last)
{
    const uint64_t in = uint64_t(last - first);
    counted.in += in;
    if (!current.anyOn()) {
        counted.afterRegion += in;
        counted.afterFlip += in;
        counted.afterHotPixels += in;
        counted.afterRefractory += in;
        counted.afterActivity += in;
        return last;
    }
    if (current.regionOn) last = keepRegion(current.region, first, last);
    counted.afterRegion += uint64_t(last - first);
    // Also drops the events outside the sensor, for the stages below.
    last = flipEvents(current.flipX, current.flipY, width_, height_, first, last);
    counted.afterFlip += uint64_t(last - first);
    if (current.hotPixelsOn) last = hotPixels.apply(first, last);
    counted.afterHotPixels += uint64_t(last - first);
    if (current.refractoryOn) last = refractory.apply(first, last);
    counted.afterRefractory += uint64_t(last - first);
    if (current.activityOn) last = activity.apply(first, last);
    counted.afterActivity += uint64_t(last - first);
    return last;
}

void FilterChain::apply(std::vector<orvane::Event2D>& events)
{
    orvane::Event2D* first = events.data();
    events.resize(size_t(apply(first, first + events.size()) - first));
}

void FilterChain::applyCopy(const orvane::Event2D* first, const orvane::Event2D* last,
                            std::vector<orvane::Event2D>& out)
{
    out.assign(first, last);
    apply(out);
}

}  // namespace filters
