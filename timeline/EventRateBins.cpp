/*
 * Maps event times to bins and turns bin counts into events per second.
 */
#include "timeline/EventRateBins.h"

#include <algorithm>

EventRateBins::EventRateBins(uint64_t start, uint64_t end, size_t maxBins)
    : start(start), end(std::max(start, end))
{
    // The end clamp keeps span() at least 1, and a span shorter than maxBins gives one bin per
    // microsecond.
    counts.assign(static_cast<size_t>(std::min<uint64_t>(maxBins, span())), 0);
}

uint64_t EventRateBins::binStart(size_t i) const
{
    // Rounded up, so that t >= binStart(i) exactly when (t - start) * n >= span * i.
    const uint64_t n = counts.size();
    // Example: with span 10 and four bins, the bins start 0, 3, 5 and 8 after start, and
    // binStart(4) is 10.
    return start + (span() * i + n - 1) / n;
}

size_t EventRateBins::binOf(uint64_t t) const
{
    if (t <= start) return 0;
    const uint64_t offset = std::min(t, end) - start;
    return static_cast<size_t>(offset * counts.size() / span());
}

double EventRateBins::rate(size_t first, size_t last) const
{
    uint64_t events = 0;
    for (size_t i = first; i <= last; ++i) events += counts[i];
    const uint64_t duration = binStart(last + 1) - binStart(first);
    return duration == 0 ? 0.0 : static_cast<double>(events) * 1e6 / static_cast<double>(duration);
}
