// Synthetic event streams for tests, benchmarks and `orvane-raw generate`;
// built on the driver's public header only (EVT 3.0 words of a street
// recording's mix: street_mix_evt3.h).
//
// Each microsecond carries its share of the rate as short runs of adjacent
// pixels in one row (same time and polarity), like the edges a real sensor
// sees. Run lengths are geometric; denser streams have longer runs, so a
// 100 Mev/s stream is mostly vectors and a 10 Mev/s stream mostly single
// events.
#pragma once

#include <cstdint>
#include <vector>

#include "orvane/driver.h"

namespace orvane::testing {

struct SyntheticStreamOptions {
    double eventsPerSecond = 1.0e6;
    double meanRunLength = 0.0;  // pixels per row run; 0: chosen from the rate
    uint16_t width = 1280;
    uint16_t height = 720;
    uint64_t seed = 1;
    uint64_t startUs = 0;  // time of the first microsecond
};

class SyntheticStream {
public:
    explicit SyntheticStream(const SyntheticStreamOptions& options);

    // Appends the events of the next durationUs microseconds, in time order.
    void next(uint64_t durationUs, std::vector<Event2D>& out);
    // The time the stream has reached.
    uint64_t time() const { return now; }

    static double defaultRunLength(double eventsPerSecond);

private:
    uint64_t random();

    SyntheticStreamOptions options;
    double runLength;
    uint64_t now;
    uint64_t rng;
    double carry = 0.0;
};

// A whole synthetic recording of the given length.
std::vector<Event2D> syntheticEvents(const SyntheticStreamOptions& options, uint64_t durationUs);

}  // namespace orvane::testing
