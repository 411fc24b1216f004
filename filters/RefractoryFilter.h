#pragma once

#include <cstdint>
#include <vector>

#include "filters/PixelTimes.h"
#include "filters/prefetch.h"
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
    void setPeriod(uint64_t periodUs);
    uint64_t periodUs() const { return period; }

    // Keeps the events that pass, in order, compacted to the front of
    // [first, last); returns the end of those kept. Events outside the sensor
    // are dropped.
    orvane::Event2D* apply(orvane::Event2D* first, orvane::Event2D* last);

    // The filter one event at a time, for a loop that runs several stages
    // per event; made at the start of a run of events (it keeps the
    // filter's settings and the table's window in registers).
    class Run {
    public:
        explicit Run(RefractoryFilter& filter)
            : f(filter),
              times(filter.times.window()),
              width(filter.width),
              height(filter.height),
              period(filter.period32)
        {
        }
        // Whether an event at (x, y) inside the sensor at t passes (then it
        // is its pixel's last passed event).
        bool passes(unsigned x, unsigned y, uint64_t t)
        {
            if (!times.covers(t)) {
                const bool narrow = f.times.prepare(t);
                times = f.times.window();
                if (!narrow) return f.passesWide(x, y, t);
            }
            const uint32_t now = times.relative(t);
            uint32_t& previous = times.cells[size_t(y) * width + x];
            // No passed event yet, or one more than the period before t
            // (never one after t).
            const bool passed =
                (previous == PixelTimes::kNone) | ((previous < now) & (now - previous > period));
            if (passed) previous = now;
            return passed;
        }
        // Asks for the cell of an event at (x, y) ahead of its turn (x and y
        // are brought inside the sensor).
        void fetchAhead(unsigned x, unsigned y) const
        {
            x = x < width ? x : width - 1;
            y = y < height ? y : height - 1;
            prefetchForWrite(times.cells + size_t(y) * width + x);
        }

    private:
        RefractoryFilter& f;
        PixelTimes::Window times;
        unsigned width;
        unsigned height;
        uint32_t period;
    };
    bool sized() const { return width != 0; }

private:
    bool passesWide(unsigned x, unsigned y, uint64_t t);

    unsigned width = 0;
    unsigned height = 0;
    uint64_t period = 1000;
    uint32_t period32 = 1000;
    PixelTimes times;  // per pixel
};

}  // namespace filters
