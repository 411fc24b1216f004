#pragma once

#include <cstddef>

#include "filters/prefetch.h"
#include "orvane/driver.h"

namespace filters {

// Runs a stateful stage's per-event test (its Run: passes(x, y, t) and
// fetchAhead(x, y)) over [first, last) in order, compacting the events that
// pass to the front; returns the end of those kept. Events outside the
// width x height sensor are dropped. The pixel of an event a few places
// ahead is fetched early: events land all over the sensor, and its cells
// are rarely in cache.
template <class Run>
orvane::Event2D* keepPassing(Run& run, unsigned width, unsigned height, orvane::Event2D* first,
                             orvane::Event2D* last)
{
    constexpr ptrdiff_t kAhead = 32;
    orvane::Event2D* out = first;
    for (orvane::Event2D* e = first; e != last; ++e) {
        if (last - e > kStreamAhead) prefetch(e + kStreamAhead);
        if (last - e > kAhead) run.fetchAhead(e[kAhead].x, e[kAhead].y);
        const unsigned x = e->x, y = e->y;
        if ((x >= width) | (y >= height)) continue;
        const bool passed = run.passes(x, y, e->timestamp);
        *out = *e;
        out += passed;
    }
    return out;
}

}  // namespace filters
