#include "filters/CoarseTimes.h"

#include <algorithm>

namespace filters {

void CoarseTimes::resize(size_t cells, uint64_t windowUs)
{
    count = cells;
    // The window spans 32 to 63 epochs (fewer, of 1 us, under 32 us): few
    // neighbours at its edge, where the full times decide.
    unsigned top = 0;
    while (top < 63 && (windowUs >> (top + 1)) != 0) ++top;
    shift_ = windowUs >= 32 ? top - 5 : 0;
    steps_ = uint32_t(windowUs >> shift_);
    cells_.assign(count + 16, 0);
    cells_.shrink_to_fit();
    clear();
}

void CoarseTimes::clear()
{
    swept = 0;
    started = false;
    std::fill(cells_.begin(), cells_.end(), uint8_t(swept - 128));
}

uint64_t CoarseTimes::sweepDueTime() const
{
    const uint64_t due = swept + kSweepEvery;
    if (due < swept || due > (UINT64_MAX >> shift_)) return UINT64_MAX;
    return due << shift_;
}

void CoarseTimes::sweep(uint64_t now, uint64_t newest)
{
    const uint8_t farBack = uint8_t(now - 128);
    const uint64_t gap = now - newest;
    if (!started || gap > uint64_t(steps_) + 1) {
        // No time yet, or every time is out of the window.
        std::fill(cells_.begin(), cells_.end(), farBack);
    } else {
        // A cell that reads d epochs before the newest is that far back
        // (those marked far back read 128 or more); it stays when it is
        // within steps + 1 epochs of now.
        const uint8_t ref = uint8_t(newest);
        const uint8_t limit = uint8_t(steps_ + 1 - gap);
        // (The size in a local: the compiler takes the cells' stores as
        // possible changes of the vector, and would not vectorise.)
        uint8_t* const c = cells_.data();
        const size_t n = cells_.size();
        for (size_t i = 0; i < n; ++i) {
            const uint8_t d = uint8_t(ref - c[i]);
            c[i] = d > limit ? farBack : c[i];
        }
    }
    swept = now;
    started = true;
}

}  // namespace filters
