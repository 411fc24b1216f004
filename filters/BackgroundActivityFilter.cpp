/*
 * Builds the background-activity filter's tables and handles the events that its Run's fast path
 * refuses. resize and the setters rebuild the full and coarse times. takeSlow judges an event on
 * the narrow full times, and hands it to takeWide when the narrow window does not cover it and
 * times.prepare fails. Every change to anySeen, latest or the tables ends in updateFastPath, so
 * that fastOn and fastLast match what Run::load reads. apply drives a Run over the batch through
 * keepPassing.
 */
#include "filters/BackgroundActivityFilter.h"

#include <algorithm>

#include "filters/keepPassing.h"

namespace filters {

void BackgroundActivityFilter::resize(int width, int height)
{
    // A non-positive width or height gives a 0 x 0 sensor with no cells, which apply then skips.
    this->width = unsigned(width > 0 && height > 0 ? width : 0);
    this->height = unsigned(width > 0 && height > 0 ? height : 0);
    // A one-pixel border on each side lets neighbour reads at x - 1 or y + 1 stay inside the
    // table: 1280 x 720 gives stride 1282 and 1282 x 722 cells.
    stride = size_t(this->width) + 2;
    const size_t cells = this->width == 0 ? 0 : stride * (size_t(this->height) + 2);
    times.resize(cells);
    times.setReach(reach());
    coarse.resize(cells, window);
    anySeen = false;
    latest = 0;
    updateFastPath();
}

void BackgroundActivityFilter::reset()
{
    times.reset();
    coarse.clear();
    anySeen = false;
    latest = 0;
    updateFastPath();
}

void BackgroundActivityFilter::setWindow(uint64_t windowUs)
{
    window = windowUs;
    // Covered times are less than 2^32 apart: a longer window is as good as
    // 2^32 - 1 on them (and spans past the table's reach are measured in full).
    window32 = uint32_t(std::min<uint64_t>(windowUs, PixelTimes::kNone));
    times.setReach(reach());
    // The coarse times in epochs of the new window, from the full times.
    coarse.resize(coarse.size(), window);
    // Right after coarse.resize the coarse table is cleared (not started), so this sweep marks
    // every cell far back at the latest epoch. The loop then rewrites each pixel that holds a time
    // with its epoch under the new shift, using cellFor so that times already out of the window
    // stay far back.
    if (anySeen && !times.wide()) {
        const uint64_t now = coarse.epoch(latest);
        coarse.sweep(now, now);
        const PixelTimes::Window w = times.window();
        uint8_t* c = coarse.data();
        for (size_t i = 0; i < coarse.size(); ++i) {
            if (w.cells[i] != PixelTimes::kNone) c[i] = coarse.cellFor(coarse.epoch(w.base + w.cells[i]));
        }
    }
    updateFastPath();
}

void BackgroundActivityFilter::setRefractory(bool on, uint64_t periodUs)
{
    withRefractory = on;
    period = periodUs;
    // As the window: a longer period is as good as 2^32 - 1 on covered times.
    period32 = uint32_t(std::min<uint64_t>(periodUs, PixelTimes::kNone));
    times.setReach(reach());
    // Every event is forgotten, so the refractory test starts from pixels with no time.
    reset();
}

// E.g. a 10000 us window gives epochs of 256 us; after a sweep at epoch 0, sweepDueTime is 64 << 8
// = 16384, so fastLast is min(highest, 16383).
void BackgroundActivityFilter::updateFastPath()
{
    fastOn = false;
    if (!anySeen || times.wide()) return;
    const PixelTimes::Window w = times.window();
    if (!w.covers(latest)) return;
    const uint64_t highest = w.lowest + (w.span - 1);
    // Events from the epoch of the next sweep on take the slow path.
    fastLast = std::min(highest, coarse.sweepDueTime() - 1);
    fastOn = true;
}

BackgroundActivityFilter::Passed BackgroundActivityFilter::takeSlow(unsigned x, unsigned y, uint64_t t)
{
    // A time outside the narrow window either moves it (prepare) or ends the fast path and goes to
    // the wide table.
    if (!times.window().covers(t) && !times.prepare(t)) {
        fastOn = false;
        return takeWide(x, y, t);
    }
    const PixelTimes::Window w = times.window();
    const size_t cell = (size_t(y) + 1) * stride + x + 1;
    const uint32_t now = w.relative(t);
    uint32_t* centre = w.cells + cell;
    // Blocked unless the pixel's time is strictly earlier and more than period32 before: with
    // period 1000 and a last time of 5000, t = 6000 is blocked and t = 6001 passes.
    if (withRefractory && *centre != PixelTimes::kNone && !(*centre < now && now - *centre > period32)) {
        updateFastPath();  // the full times' base may have moved
        return {false, false};
    }
    *centre = now;
    // The new time is written first; fullSupport reads only the eight cells around it, so it never
    // counts itself.
    const bool passed = fullSupport(centre, stride, now, window32) >= neighbours;
    const uint64_t e = coarse.epoch(t);
    // Only an event no earlier than latest advances it. The sweep runs on the first event or once
    // the epoch is kSweepEvery past the last sweep, and it runs before this byte is written, so no
    // cell is newer than the newest epoch the sweep is given.
    if (!anySeen || t >= latest) {
        if (!anySeen || e - coarse.sweptAt() >= CoarseTimes::kSweepEvery)
            coarse.sweep(e, coarse.epoch(latest));
        anySeen = true;
        latest = t;
        coarse.data()[cell] = uint8_t(e);
    } else {
        // An earlier event's byte goes through cellFor, so a time already out of every coming
        // window reads as far back.
        coarse.data()[cell] = coarse.cellFor(e);
    }
    updateFastPath();
    return {true, passed};
}

BackgroundActivityFilter::Passed BackgroundActivityFilter::takeWide(unsigned x, unsigned y, uint64_t t)
{
    PixelTimes::FullTime* centre = times.wideCells() + (size_t(y) + 1) * stride + x + 1;
    // The same refractory rule on full 64-bit times; an unset pixel never blocks.
    if (withRefractory && centre->set && !(centre->time < t && t - centre->time > period))
        return {false, false};
    const uint64_t w = window;
    const PixelTimes::FullTime* above = centre - stride;
    const PixelTimes::FullTime* below = centre + stride;
    auto recent = [t, w](const PixelTimes::FullTime& c) {
        return unsigned(c.set && c.time <= t && t - c.time <= w);
    };
    const unsigned support = recent(above[-1]) + recent(above[0]) + recent(above[1]) + recent(centre[-1]) +
                             recent(centre[1]) + recent(below[-1]) + recent(below[0]) + recent(below[1]);
    *centre = {t, true};
    return {true, support >= neighbours};
}

orvane::Event2D* BackgroundActivityFilter::apply(orvane::Event2D* first, orvane::Event2D* last)
{
    // With no sensor, nothing is kept: first is the end.
    if (width == 0) return first;
    // The Run lives for this call only, so its destructor hands latest back before apply returns.
    Run run(*this);
    return keepPassing(run, width, height, first, last);
}

}  // namespace filters
