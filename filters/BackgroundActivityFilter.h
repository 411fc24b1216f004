#pragma once

#include <cstdint>
#include <vector>

#include "filters/PixelTimes.h"
#include "filters/prefetch.h"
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
    void setWindow(uint64_t windowUs);
    void setNeighbours(uint32_t count) { neighbours = count; }

    // Keeps the events that pass, in order, compacted to the front of
    // [first, last); returns the end of those kept. Events outside the sensor
    // are dropped and leave no time.
    orvane::Event2D* apply(orvane::Event2D* first, orvane::Event2D* last);

    // The filter one event at a time, for a loop that runs several stages
    // per event; made at the start of a run of events (it keeps the
    // filter's settings and the table's window in registers).
    class Run {
    public:
        explicit Run(BackgroundActivityFilter& filter)
            : f(filter),
              times(filter.times.window()),
              stride(filter.stride),
              width(filter.width),
              height(filter.height),
              window(filter.window32),
              neighbours(filter.neighbours)
        {
        }
        // Whether an event at (x, y) inside the sensor at t passes; it
        // becomes its pixel's most recent event.
        bool passes(unsigned x, unsigned y, uint64_t t)
        {
            if (!times.covers(t)) {
                const bool narrow = f.times.prepare(t);
                times = f.times.window();
                if (!narrow) return f.passesWide(x, y, t);
            }
            const uint32_t now = times.relative(t);
            const uint32_t w = window;
            uint32_t* centre = times.cells + (size_t(y) + 1) * stride + x + 1;
            const uint32_t* above = centre - stride;
            const uint32_t* below = centre + stride;
            // t' <= t and t - t' <= w; kNone is later than every covered time.
            auto recent = [now, w](uint32_t v) { return unsigned((v <= now) & (now - v <= w)); };
            const unsigned support = recent(above[-1]) + recent(above[0]) + recent(above[1]) +
                                     recent(centre[-1]) + recent(centre[1]) + recent(below[-1]) +
                                     recent(below[0]) + recent(below[1]);
            *centre = now;
            return support >= neighbours;
        }
        // Asks for the cells an event at (x, y) reads, ahead of its turn (x
        // and y are brought inside the sensor).
        void fetchAhead(unsigned x, unsigned y) const
        {
            x = x < width ? x : width - 1;
            y = y < height ? y : height - 1;
            const uint32_t* p = times.cells + (size_t(y) + 1) * stride + x + 1;
            prefetch(p - stride);
            prefetchForWrite(p);
            prefetch(p + stride);
        }

    private:
        BackgroundActivityFilter& f;
        PixelTimes::Window times;
        size_t stride;
        unsigned width;
        unsigned height;
        uint32_t window;
        uint32_t neighbours;
    };
    bool sized() const { return width != 0; }

private:
    bool passesWide(unsigned x, unsigned y, uint64_t t);

    unsigned width = 0;
    unsigned height = 0;
    size_t stride = 0;  // width + 2: a border of pixels that never fire
    uint64_t window = 10000;
    uint32_t window32 = 10000;
    uint32_t neighbours = 1;
    PixelTimes times;  // (width + 2) x (height + 2)
};

}  // namespace filters
