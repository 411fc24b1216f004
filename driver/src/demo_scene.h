// The synthetic scene of the demo camera: a rotating bar, drifting dots and
// a little background noise.
#pragma once

#include <cstdint>
#include <vector>

#include "orvane/driver.h"

namespace orvane::detail {

class DemoScene {
public:
    DemoScene(uint16_t width, uint16_t height, uint32_t seed = 1);

    // Appends the events of the interval (fromUs, toUs], in time order.
    void generate(uint64_t fromUs, uint64_t toUs, std::vector<Event2D>& out);

    static constexpr double kEventsPerSecond = 3.0e6;

private:
    uint32_t random();

    uint16_t width, height;
    uint32_t rng;        // xorshift state
    double carry = 0.0;  // fraction of an event left over from the last interval
};

}  // namespace orvane::detail
