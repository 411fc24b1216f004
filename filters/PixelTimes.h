#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace filters {

// A time per cell of a table (the pixels of a sensor, laid out as its filter
// chooses), kept in 32 bits relative to a base that moves with the events:
// half the memory of full times, so that more of the table stays in cache.
//
// A cell holds t - base, or kNone: no time, or a time so much older than the
// events taken since that it can no longer be within `reach` of them. The
// caller measures spans of at most `reach` (0 <= t - t' <= reach): an event
// at t is taken in 32 bits while it is covered (Window::covers); then its
// relative time
// and the cells compare exactly as the full times would, kNone being later
// than every covered time. When an event is not covered, prepare(t) moves
// the base forward (times that fall below it are kept aside in full) or,
// for an event further back than the table reaches, turns the table into
// full 64-bit times (wide(), wideCells()) until reset().
// Either way no result changes.
class PixelTimes {
public:
    static constexpr uint32_t kNone = UINT32_MAX;
    // A cell of the wide table: a full time, when it has one (every 64-bit
    // value is a time an event may carry).
    struct FullTime {
        uint64_t time;
        bool set;
    };

    // `cells` cells without a time.
    void resize(size_t cells);
    // Forgets every time; the next event sets the base.
    void reset();
    // The longest span the caller measures between two times.
    void setReach(uint64_t reach);

    // What an event loop keeps in registers: the cells and the covered
    // times (taken again after prepare()).
    struct Window {
        uint32_t* cells;
        uint64_t base;
        uint64_t lowest;
        uint64_t span;

        bool covers(uint64_t t) const { return t - lowest < span; }
        uint32_t relative(uint64_t t) const { return uint32_t(t - base); }
    };
    Window window() { return {narrow.data(), base, lowest, coveredSpan}; }
    const uint32_t* cells() const { return narrow.data(); }

    // Makes an uncovered t covered and returns true, or returns false: the
    // table is wide and t is to be taken in full times.
    bool prepare(uint64_t t);
    bool wide() const { return isWide; }
    FullTime* wideCells() { return full.data(); }

private:
    void setBase(uint64_t newBase);
    void rebase(uint64_t t);
    void widen();
    void updateBounds();

    std::vector<uint32_t> narrow;
    // Full times that fell below the base (below the base: never the largest
    // time, which marks none); empty until one does.
    std::vector<uint64_t> below;
    std::vector<FullTime> full;  // while wide
    uint64_t reach_ = 0;
    uint64_t base = 0;
    uint64_t lowest = 0;       // covered: lowest <= t < lowest + coveredSpan
    uint64_t coveredSpan = 0;  // 0: nothing covered (no base yet, or wide)
    bool started = false;
    bool isWide = false;
};

}  // namespace filters
