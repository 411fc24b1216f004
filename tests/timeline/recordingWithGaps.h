// Generated recordings for the timeline tests: quiet stretches, bursts and
// gaps without events at known times, and the plain count of their events
// into bins.
#pragma once

#include <orvane/driver.h>
#include <orvane/raw_writer.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace timeline_test {

struct Stretch {
    uint64_t from;  // first event time
    uint64_t to;    // no event at or after this time
    uint64_t step;  // microseconds between events
};

inline std::vector<orvane::Event2D> eventsOf(const std::vector<Stretch>& stretches)
{
    std::vector<orvane::Event2D> events;
    uint32_t n = 0;
    for (const Stretch& s : stretches) {
        for (uint64_t t = s.from; t < s.to; t += s.step, ++n) {
            events.emplace_back(uint16_t(n % 640), uint16_t((n / 640) % 480), uint8_t(n % 2), t);
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const orvane::Event2D& a, const orvane::Event2D& b) {
        return a.timestamp < b.timestamp;
    });
    return events;
}

// Quiet at one event per 500 us, two bursts of one event per microsecond and
// a gap of 300 ms without any event between them; 1.1 s in all.
inline std::vector<Stretch> burstsAndGap()
{
    return {
        {1000, 200000, 500},     // quiet
        {200000, 210000, 1},     // first burst, 10 ms
        {210000, 400000, 500},   // quiet
        {400000, 700000, 0},     // the gap (no stretch: step 0 marks it)
        {700000, 900000, 250},   // a bit busier
        {900000, 905000, 1},     // second burst, 5 ms
        {905000, 1101000, 500},  // quiet to the end
    };
}

inline std::vector<orvane::Event2D> burstsAndGapEvents()
{
    std::vector<Stretch> stretches;
    for (const Stretch& s : burstsAndGap())
        if (s.step > 0) stretches.push_back(s);
    return eventsOf(stretches);
}

// The plain count: each event into bin floor((t - start) * bins / span).
inline std::vector<uint64_t> plainCount(const std::vector<orvane::Event2D>& events, size_t bins)
{
    const uint64_t start = events.front().timestamp;
    const uint64_t span = events.back().timestamp - start + 1;
    const size_t n = size_t(std::min<uint64_t>(bins, span));
    std::vector<uint64_t> counts(n, 0);
    for (const orvane::Event2D& e : events) ++counts[size_t((e.timestamp - start) * n / span)];
    return counts;
}

}  // namespace timeline_test
