#pragma once

#include <cstdint>
#include <vector>

#include "orvane/driver.h"

namespace filters {

// Passes an event when its pixel has no earlier passed event, or when its
// pixel's last passed event is more than periodUs earlier (t - t_last >
// periodUs). An event earlier than its pixel's last passed one does not
// pass. The pixels' last passed times persist from one run of events to the
// next until reset().
class RefractoryFilter {
public:
    // A width x height sensor with no passed events.
    void resize(int width, int height);
    // Forgets every passed event.
    void reset();
    void setPeriod(uint64_t periodUs) { period = periodUs; }
    uint64_t periodUs() const { return period; }

    // Keeps the events that pass, in order, compacted to the front of
    // [first, last); returns the end of those kept. Events outside the sensor
    // are dropped.
    orvane::Event2D* apply(orvane::Event2D* first, orvane::Event2D* last);

private:
    static constexpr uint64_t kNone = UINT64_MAX;

    unsigned width = 0;
    unsigned height = 0;
    uint64_t period = 1000;
    std::vector<uint64_t> lastPassed;  // per pixel; kNone: none yet
};

}  // namespace filters
