#pragma once

#include <cstdint>
#include <vector>

#include "orvane/driver.h"

namespace filters {

// The background-activity filter. An event at time t passes when at least
// `neighbours` of its 8 neighbouring pixels (not its own; pixels outside the
// sensor do not count) hold a most recent event at t' with 0 <= t - t' <=
// windowUs. Every event it sees, passed or not, then becomes its pixel's most
// recent event. The pixels' times persist from one run of events to the next
// until reset().
class BackgroundActivityFilter {
public:
    // A width x height sensor without events.
    void resize(int width, int height);
    // Forgets every event.
    void reset();
    void setWindow(uint64_t windowUs) { window = windowUs; }
    void setNeighbours(uint32_t count) { neighbours = count; }

    // Keeps the events that pass, in order, compacted to the front of
    // [first, last); returns the end of those kept. Events outside the sensor
    // are dropped and leave no time.
    orvane::Event2D* apply(orvane::Event2D* first, orvane::Event2D* last);

private:
    static constexpr uint64_t kNone = UINT64_MAX;

    unsigned width = 0;
    unsigned height = 0;
    size_t stride = 0;  // width + 2: a border of pixels that never fire
    uint64_t window = 10000;
    uint32_t neighbours = 1;
    std::vector<uint64_t> lastTimes;  // (width + 2) x (height + 2); kNone: no event
};

}  // namespace filters
