#include "timeline/countEventRate.h"

#include <algorithm>

#include "orvane/driver.h"

namespace {

// Each read of the pass covers about this many events at the recording's
// mean rate, within the bounds below (microseconds): a few hundred reads per
// second of a dense recording, and few enough reads of a sparse one. The
// longest read bounds the events held at a time in a burst and how long a
// cancel waits.
constexpr uint64_t kEventsPerRead = 65536;
constexpr uint64_t kShortestReadUs = 100;
constexpr uint64_t kLongestReadUs = 20000;

uint64_t readDuration(orvane::DvsFileReader& reader, const EventRateBins& bins)
{
    const uint64_t events = std::max<uint64_t>(1, reader.getEventCount());
    const double us = static_cast<double>(kEventsPerRead) * static_cast<double>(bins.span()) /
                      static_cast<double>(events);
    return static_cast<uint64_t>(std::clamp(us, double(kShortestReadUs), double(kLongestReadUs)));
}

}  // namespace

bool countEventRate(orvane::DvsFileReader& reader, EventRateBins& bins, const std::atomic<bool>& cancel,
                    const std::function<void(size_t filled)>& binDone)
{
    if (bins.isEmpty()) return true;
    const uint64_t longestRead = readDuration(reader, bins);
    reader.seekTime(bins.startTime());
    bool atEnd = false;
    for (size_t i = 0; i < bins.binCount(); ++i) {
        const uint64_t to = bins.binStart(i + 1);
        for (uint64_t from = bins.binStart(i); from < to && !atEnd;) {
            if (cancel.load(std::memory_order_relaxed)) return false;
            const uint64_t duration = std::min(longestRead, to - from);
            const auto slice = reader.readNextSlice(duration);
            if (!slice) {
                atEnd = true;  // past the last event: the bins left stay empty
                break;
            }
            bins.add(i, slice->size());
            from += duration;
        }
        bins.setFilled(i + 1);
        if (binDone) binDone(i + 1);
    }
    return true;
}
