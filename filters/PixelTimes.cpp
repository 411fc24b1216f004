#include "filters/PixelTimes.h"

#include <algorithm>

namespace filters {

namespace {

// How far back from the event that sets the base the table reaches: events
// may come this much out of order (less the reach) before the table turns
// wide. Forward the table reaches 2^32 - 2 - kHeadroom past the base's event.
constexpr uint64_t kHeadroom = uint64_t(1) << 31;
constexpr uint64_t kLargest = uint64_t(PixelTimes::kNone) - 1;  // the largest relative time
constexpr uint64_t kNoBelow = UINT64_MAX;

}  // namespace

void PixelTimes::resize(size_t cells)
{
    narrow.assign(cells, kNone);
    narrow.shrink_to_fit();
    below = {};
    full = {};
    started = false;
    isWide = false;
    updateBounds();
}

void PixelTimes::reset()
{
    std::fill(narrow.begin(), narrow.end(), kNone);
    below = {};
    full = {};
    started = false;
    isWide = false;
    updateBounds();
}

void PixelTimes::setReach(uint64_t reach)
{
    reach_ = reach;
    // Beyond the headroom an event just after a move of the base could be
    // within reach of times kept aside: such spans are measured in full.
    if (reach_ > kHeadroom && started && !isWide) widen();
    updateBounds();
}

void PixelTimes::updateBounds()
{
    if (!started || isWide) {
        lowest = 0;
        coveredSpan = 0;
        return;
    }
    // Times kept aside are below the base: they are out of reach of the
    // events at base + reach and later. Without any, every time from the base
    // on compares exactly.
    lowest = base + (below.empty() ? 0 : reach_);
    const uint64_t highest = base + std::min(kLargest, UINT64_MAX - base);
    coveredSpan = highest >= lowest ? highest - lowest + 1 : 0;
}

bool PixelTimes::prepare(uint64_t t)
{
    if (isWide) return false;
    if (reach_ > kHeadroom) {
        started = true;
        widen();
        return false;
    }
    if (!started) {
        started = true;
        setBase(t >= kHeadroom ? t - kHeadroom : 0);
    } else if (t > base && t - base > kLargest) {
        rebase(t);
    }
    if (t - lowest < coveredSpan) return true;
    widen();  // t is too far back
    return false;
}

void PixelTimes::setBase(uint64_t newBase)
{
    base = newBase;
    updateBounds();
}

void PixelTimes::rebase(uint64_t t)
{
    const uint64_t newBase = t - kHeadroom;
    const uint64_t shift = newBase - base;
    for (size_t i = 0; i < narrow.size(); ++i) {
        uint32_t& v = narrow[i];
        if (v == kNone) continue;
        if (shift <= v) {
            v -= uint32_t(shift);
            continue;
        }
        if (below.empty()) below.assign(narrow.size(), kNoBelow);
        below[i] = base + v;
        v = kNone;
    }
    setBase(newBase);
}

void PixelTimes::widen()
{
    full.resize(narrow.size());
    for (size_t i = 0; i < narrow.size(); ++i) {
        const uint32_t v = narrow[i];
        if (v != kNone) {
            full[i] = {base + v, true};
        } else if (!below.empty() && below[i] != kNoBelow) {
            full[i] = {below[i], true};
        } else {
            full[i] = {0, false};
        }
    }
    below = {};
    isWide = true;
    updateBounds();
}

}  // namespace filters
