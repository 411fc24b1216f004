#include "timeline/countEventRate.h"

#include <algorithm>

#include "orvane/driver.h"

namespace {

// Each read of the pass covers about this many events at the recording's
// mean rate, within the bounds below (microseconds): reads are few, since
// each one costs more than its events, and a read never holds more than a
// frame period of the recording, as a playback tick does.
constexpr uint64_t kEventsPerRead = uint64_t(1) << 20;
constexpr uint64_t kShortestReadUs = 1000;
constexpr uint64_t kLongestReadUs = 33333;

uint64_t readDuration(orvane::DvsFileReader& reader, const EventRateBins& bins)
{
    const uint64_t events = std::max<uint64_t>(1, reader.getEventCount());
    const double us =
        static_cast<double>(kEventsPerRead) * static_cast<double>(bins.span()) / static_cast<double>(events);
    return static_cast<uint64_t>(std::clamp(us, double(kShortestReadUs), double(kLongestReadUs)));
}

// Adds the events of one read to their bins. The events come in time order
// but for small steps back, which find their bin by division.
void addEvents(const std::vector<orvane::Event2D>& events, EventRateBins& bins)
{
    if (events.empty()) return;
    size_t bin = bins.binOf(events.front().timestamp);
    uint64_t binFrom = bins.binStart(bin);
    uint64_t binTo = bins.binStart(bin + 1);
    uint64_t inBin = 0;
    for (const orvane::Event2D& e : events) {
        if (e.timestamp >= binFrom && e.timestamp < binTo) {
            ++inBin;
            continue;
        }
        bins.add(bin, inBin);
        bin = bins.binOf(e.timestamp);
        binFrom = bins.binStart(bin);
        binTo = bins.binStart(bin + 1);
        inBin = 1;
    }
    bins.add(bin, inBin);
}

}  // namespace

bool countEventRate(orvane::DvsFileReader& reader, EventRateBins& bins, const std::atomic<bool>& cancel,
                    const std::function<void(size_t filled)>& readDone)
{
    if (bins.isEmpty()) return true;
    const uint64_t readUs = readDuration(reader, bins);
    const uint64_t end = bins.binStart(bins.binCount());  // just past the last event
    reader.seekTime(bins.startTime());
    for (uint64_t from = bins.startTime(); from < end;) {
        if (cancel.load(std::memory_order_relaxed)) return false;
        const uint64_t duration = std::min(readUs, end - from);
        const auto slice = reader.readNextSlice(duration);
        if (!slice) break;  // past the last event: the bins left stay empty
        addEvents(*slice, bins);
        from += duration;
        // The bins that end at or before `from` are complete.
        const size_t filled = from >= end ? bins.binCount() : bins.binOf(from);
        if (filled > bins.filled()) {
            bins.setFilled(filled);
            if (readDone) readDone(filled);
        }
    }
    if (bins.filled() < bins.binCount()) {
        bins.setFilled(bins.binCount());
        if (readDone) readDone(bins.binCount());
    }
    return true;
}
