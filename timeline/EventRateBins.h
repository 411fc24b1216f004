#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Event counts of a recording in a fixed number of time bins.
//
// The bins split [start, end] (both ends included: end is the time of the
// last event) into equal parts of whole microseconds: bin i holds the events
// with binStart(i) <= t < binStart(i + 1), so an event at t falls into bin
// floor((t - start) * binCount / span). A recording shorter than the number
// of bins asked for gets one bin per microsecond.
class EventRateBins {
public:
    EventRateBins() = default;
    EventRateBins(uint64_t start, uint64_t end, size_t maxBins);

    bool isEmpty() const { return counts.empty(); }
    size_t binCount() const { return counts.size(); }
    uint64_t startTime() const { return start; }
    uint64_t endTime() const { return end; }
    // What times are shown from (render/timeOrigin.h): 0, or the first event
    // of a wall-clock recording.
    uint64_t timeOrigin() const { return origin; }
    void setTimeOrigin(uint64_t t) { origin = t; }
    // Microseconds covered, both ends included.
    uint64_t span() const { return end - start + 1; }

    // First microsecond of bin i; binStart(binCount()) is end + 1.
    uint64_t binStart(size_t i) const;
    // The bin that holds time t (clamped to the first and last bin).
    size_t binOf(uint64_t t) const;

    uint64_t count(size_t i) const { return counts[i]; }
    void add(size_t i, uint64_t events) { counts[i] += events; }
    // Bins [0, filled()) are counted; the others are still to come.
    size_t filled() const { return filledBins; }
    void setFilled(size_t n) { filledBins = n; }
    bool isComplete() const { return !counts.empty() && filledBins == counts.size(); }

    // Events per second over bins [first, last], or over a single bin.
    double rate(size_t first, size_t last) const;
    double rate(size_t i) const { return rate(i, i); }

private:
    uint64_t start = 0;            // time of the first event, microseconds
    uint64_t end = 0;              // time of the last event, microseconds
    uint64_t origin = 0;           // what the times shown count from
    std::vector<uint64_t> counts;  // events per bin
    size_t filledBins = 0;         // leading bins already counted
};
