#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "filters/CoarseTimes.h"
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
//
// Each pixel's time is kept twice: in full (32 bits from a moving base,
// PixelTimes) and as a byte of coarse time (CoarseTimes), a table small
// enough to stay in the core's own cache. An event no earlier than those
// before it is judged by its neighbours' bytes; only the neighbours at the
// edge of the window (a few in a hundred events) are read in full. Other
// events (the first, those out of order, those that move the full times'
// base or come after a long gap) take the full times.
//
// The refractory stage (RefractoryFilter's test) may run in front of it on
// the same times (setRefractory): the events that reach this stage are
// exactly those the refractory stage passes, so a pixel's last passed event
// there is its most recent event here. One table serves both stages, and
// the refractory test reads the one cell the event writes anyway.
class BackgroundActivityFilter {
public:
    // What became of an event: whether the refractory stage passed it (true
    // when that stage is off), and whether this stage then passed it.
    struct Passed {
        bool refractory;
        bool activity;
    };

    // A width x height sensor without events.
    void resize(int width, int height);
    // Forgets every event.
    void reset();
    void setWindow(uint64_t windowUs);
    void setNeighbours(uint32_t count) { neighbours = count; }
    // Runs the refractory stage, with the period periodUs, in front of this
    // one (or not); forgets every event.
    void setRefractory(bool on, uint64_t periodUs);

    // Keeps the events that pass, in order, compacted to the front of
    // [first, last); returns the end of those kept. Events outside the sensor
    // are dropped and leave no time. With the refractory stage in front, the
    // events kept pass both.
    orvane::Event2D* apply(orvane::Event2D* first, orvane::Event2D* last);

    // The filter one event at a time, for a loop that runs several stages
    // per event; made at the start of a run of events (it keeps the
    // filter's settings and the tables' windows in registers). One Run at a
    // time per filter: it hands the latest time back when it ends.
    class Run {
    public:
        explicit Run(BackgroundActivityFilter& filter)
            : f(filter),
              coarse(filter.coarse.data()),
              stride(filter.stride),
              width(filter.width),
              height(filter.height),
              window(filter.window32),
              neighbours(filter.neighbours),
              steps(filter.coarse.steps()),
              shift(filter.coarse.shift()),
              refractory(filter.withRefractory),
              period(filter.period32)
        {
            load();
        }
        ~Run() { f.latest = latest; }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        // What becomes of an event at (x, y) inside the sensor at t: when
        // the refractory stage passes it (or is off), it becomes its pixel's
        // most recent event.
        Passed take(unsigned x, unsigned y, uint64_t t)
        {
            if ((t >= fastFrom) & (t <= fastLast)) {
                // No earlier than any event before it, covered by the full
                // times and before the next sweep: the coarse times decide
                // but for neighbours at the window's edge.
                const size_t cell = (size_t(y) + 1) * stride + x + 1;
                const uint32_t now = uint32_t(t - base);
                uint32_t* centre = cells + cell;
                // (Every time held is at most t here.)
                if (refractory && (*centre != PixelTimes::kNone) & (now - *centre <= period))
                    return {false, false};
                latest = t;
                fastFrom = t;
                const uint8_t e = uint8_t(t >> shift);
                const CoarseTimes::Support support = CoarseTimes::support(coarse + cell, stride, e, steps);
                coarse[cell] = e;
                *centre = now;
                // The answer as a value, not a branch: about half the events
                // pass, and a mispredicted branch here waits for the
                // neighbours' loads before the loop goes on. Only the rare
                // events the coarse times leave open branch (predictably).
                // (within < neighbours <= within + edge, in one comparison
                // that the compiler cannot split into two branches.)
                if (neighbours - support.within - 1 < support.edge)
                    return {true, fullSupport(centre, stride, now, window) >= neighbours};
                return {true, support.within >= neighbours};
            }
            f.latest = latest;
            const Passed passed = f.takeSlow(x, y, t);
            load();
            return passed;
        }
        // Whether an event at (x, y) inside the sensor at t passes (the
        // refractory stage, when on, and this one).
        bool passes(unsigned x, unsigned y, uint64_t t) { return take(x, y, t).activity; }
        // Asks for the cells an event at (x, y) reads, ahead of its turn (x
        // and y are brought inside the sensor).
        void fetchAhead(unsigned x, unsigned y) const
        {
            x = x < width ? x : width - 1;
            y = y < height ? y : height - 1;
            const size_t cell = (size_t(y) + 1) * stride + x + 1;
            prefetch(coarse + cell - stride);
            prefetchForWrite(coarse + cell);
            prefetch(coarse + cell + stride);
            prefetchForWrite(cells + cell);
        }

    private:
        // The filter's state that the slow path may change.
        void load()
        {
            latest = f.latest;
            cells = f.times.window().cells;
            base = f.times.window().base;
            fastFrom = f.fastOn ? f.latest : UINT64_MAX;
            fastLast = f.fastOn ? f.fastLast : 0;
        }

        BackgroundActivityFilter& f;
        uint8_t* coarse;
        uint32_t* cells = nullptr;
        uint64_t base = 0;
        uint64_t latest = 0;
        uint64_t fastFrom = UINT64_MAX;  // the fast path: fastFrom <= t <= fastLast
        uint64_t fastLast = 0;
        size_t stride;
        unsigned width;
        unsigned height;
        uint32_t window;
        uint32_t neighbours;
        uint32_t steps;
        unsigned shift;
        bool refractory;
        uint32_t period;
    };
    bool sized() const { return width != 0; }

private:
    // The neighbours within the window by their full times (relative, in
    // the narrow table).
    static uint32_t fullSupport(const uint32_t* centre, size_t stride, uint32_t now, uint32_t window)
    {
        const uint32_t* above = centre - stride;
        const uint32_t* below = centre + stride;
        // t' <= t and t - t' <= window; kNone is later than every covered time.
        auto recent = [now, window](uint32_t v) { return uint32_t((v <= now) & (now - v <= window)); };
        return recent(above[-1]) + recent(above[0]) + recent(above[1]) + recent(centre[-1]) +
               recent(centre[1]) + recent(below[-1]) + recent(below[0]) + recent(below[1]);
    }
    // Any event the fast path does not take: the first, those earlier than
    // one before them, those that need the full times moved or widened, or
    // the coarse times swept.
    Passed takeSlow(unsigned x, unsigned y, uint64_t t);
    Passed takeWide(unsigned x, unsigned y, uint64_t t);
    // The longest span measured between two times.
    uint64_t reach() const { return withRefractory ? std::max(window, period) : window; }
    // Where the fast path ends after a change of the tables.
    void updateFastPath();

    unsigned width = 0;
    unsigned height = 0;
    size_t stride = 0;  // width + 2: a border of pixels that never fire
    uint64_t window = 10000;
    uint32_t window32 = 10000;
    uint32_t neighbours = 1;
    bool withRefractory = false;
    uint64_t period = 0;  // of the refractory stage
    uint32_t period32 = 0;
    PixelTimes times;     // (width + 2) x (height + 2)
    CoarseTimes coarse;   // the same cells
    uint64_t latest = 0;  // the latest time taken, once anySeen
    bool anySeen = false;
    bool fastOn = false;  // fastLast holds
    uint64_t fastLast = 0;
};

}  // namespace filters
