#include "filters/FilterChain.h"

#include <algorithm>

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
    // Blocks of events small enough to stay in the first-level cache: a
    // first pass, without branches, keeps the events inside the region and
    // the sensor and not hot, and flips them; a second pass, trailing it,
    // runs the refractory and background-activity stages on what the first
    // kept, asking for the cells of the events a few places ahead.
    const bool regionOn = current.regionOn;
    const Region region = current.region;
    const bool hotOn = current.hotPixelsOn && hotPixels.anyHot();
    const bool refractoryOn = current.refractoryOn && refractory.sized();
    const bool activityOn = current.activityOn && activity.sized();
    const bool secondPass = refractoryOn || activityOn;
    uint64_t afterRegion = 0, afterFlip = 0, afterHotPixels = 0, afterRefractory = 0;
    constexpr ptrdiff_t kBlock = 256;
    constexpr ptrdiff_t kAhead = 32;
    orvane::Event2D* out = first;      // the end of the events passed
    orvane::Event2D* pending = first;  // kept by the first pass, not yet by the second
    orvane::Event2D* kept = first;     // the end of those kept by the first pass
    // The second pass over [pending, stop); the events up to `known` are
    // those it may look ahead to. (Locals, not the captured variables, in
    // the loops: the compiler keeps them in registers, where it would assume
    // the events' stores change the captured ones.)
    const auto runSecondPass = [&](orvane::Event2D* stop, orvane::Event2D* known) {
        RefractoryFilter::Run refractoryRun(refractory);
        BackgroundActivityFilter::Run activityRun(activity);
        const bool withRefractory = refractoryOn, withActivity = activityOn;
        orvane::Event2D* o = out;
        uint64_t passedRefractory = 0;
        for (orvane::Event2D* e = pending; e != stop; ++e) {
            if (known - e > kAhead) {
                if (withRefractory) refractoryRun.fetchAhead(e[kAhead].x, e[kAhead].y);
                if (withActivity) activityRun.fetchAhead(e[kAhead].x, e[kAhead].y);
            }
            const unsigned x = e->x, y = e->y;
            const uint64_t t = e->timestamp;
            if (withRefractory && !refractoryRun.passes(x, y, t)) continue;
            ++passedRefractory;
            const bool passes = !withActivity || activityRun.passes(x, y, t);
            *o = *e;
            o += passes;
        }
        out = o;
        afterRefractory += passedRefractory;
        pending = stop;
    };
    for (orvane::Event2D* block = first; block != last;) {
        orvane::Event2D* const blockEnd = last - block > kBlock ? block + kBlock : last;
        // The first pass: the stages that need no pixel's past, over the
        // block while it is in cache, what they keep moved down to the end of
        // what the first pass kept before. With the region and the hot
        // pixels both on, one loop does the three stages (one pass over the
        // events instead of three); otherwise each stage's own loop is the
        // faster.
        if (regionOn && hotOn) {
            orvane::Event2D* const from = kept;
            uint64_t inRegionCount = 0, insideCount = 0;
            const Region r = region;
            const Flip f(current.flipX, current.flipY, width_, height_);
            const HotPixelFilter::Lookup mask = hotPixels.lookup();
            orvane::Event2D* k = kept;
            for (orvane::Event2D* e = block; e != blockEnd; ++e) {
                const unsigned sx = e->x, sy = e->y;
                const bool in = inRegion(r, sx, sy);
                const bool inside = in & f.inside(sx, sy);
                // Outside the sensor the coordinates become those of a pixel
                // inside it, for the look-up (the event is dropped).
                const unsigned zero = 0u - unsigned(inside);
                const unsigned x = f.x(sx) & zero, y = f.y(sy) & zero;
                inRegionCount += in;
                insideCount += inside;
                orvane::Event2D flipped = *e;
                flipped.x = uint16_t(x);
                flipped.y = uint16_t(y);
                *k = flipped;
                k += inside & !mask.isHot(x, y);
            }
            kept = k;
            afterRegion += inRegionCount;
            afterFlip += insideCount;
            afterHotPixels += uint64_t(kept - from);
        } else {
            orvane::Event2D* end = blockEnd;
            if (regionOn) end = keepRegion(region, block, end);
            afterRegion += uint64_t(end - block);
            end = flipEvents(current.flipX, current.flipY, width_, height_, block, end);
            afterFlip += uint64_t(end - block);
            if (hotOn) end = hotPixels.apply(block, end);
            afterHotPixels += uint64_t(end - block);
            // Nothing dropped before: the events are in place already.
            kept = kept == block ? end : std::copy(block, end, kept);
        }
        block = blockEnd;
        // The second pass stays kAhead events behind the first, so that it
        // can look that far ahead; the first pass writes only over events
        // both passes are done with.
        if (secondPass && kept - pending > kAhead) runSecondPass(kept - kAhead, kept);
    }
    if (secondPass) {
        runSecondPass(kept, kept);
    } else {
        out = kept;
    }
    if (!refractoryOn && !activityOn) afterRefractory = afterHotPixels;
    counted.afterRegion += afterRegion;
    counted.afterFlip += afterFlip;
    counted.afterHotPixels += afterHotPixels;
    counted.afterRefractory += afterRefractory;
    counted.afterActivity += uint64_t(out - first);
    return out;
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
