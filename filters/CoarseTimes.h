#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#define ORVANE_COARSE_SSE2 1
#include <emmintrin.h>
#endif

namespace filters {

// A byte per pixel that answers most "is this neighbour's latest event
// within the window?" questions of the background-activity filter without
// its table of full times: a quarter of that table's memory, so that it
// stays in the core's own cache where the full table does not.
//
// Times are cut into epochs of 2^shift us, chosen so that the window spans
// `steps` epochs, 32 <= steps < 64 (or steps = window, for windows under 32
// us). A cell holds the low 8 bits of its pixel's latest epoch. For an event
// at t, in epoch E, that comes no earlier than any event taken before it,
// a neighbour whose latest epoch is E - d holds a time t' with:
//   d < steps:           t - window <= t' <= t (within the window);
//   d == steps, steps+1: either (the full times decide);
//   d > steps + 1:       t' < t - window.
// The distances are measured modulo 256: a sweep, at least every kSweepEvery
// epochs, gives every cell whose epoch has fallen out of the window one that
// reads as at least 128 epochs back until the next sweep. Between sweeps a
// cell is at most kSweepEvery + steps epochs back, or marked so.
class CoarseTimes {
public:
    // Events this many epochs after the last sweep call for another one.
    static constexpr uint64_t kSweepEvery = 64;

    // `cells` cells with no time, for a window of windowUs.
    void resize(size_t cells, uint64_t windowUs);
    // Forgets every time.
    void clear();

    unsigned shift() const { return shift_; }
    uint32_t steps() const { return steps_; }
    uint64_t epoch(uint64_t t) const { return t >> shift_; }
    // The epoch of the last sweep.
    uint64_t sweptAt() const { return swept; }
    // The first time of the epoch that needs a sweep (the largest time
    // when that lies past it).
    uint64_t sweepDueTime() const;

    // Brings the cells to epoch `now` (at or after the last sweep's): those
    // that have fallen out of the window read as far back. `newest` is the
    // latest epoch written into a cell (no cell is later); the first sweep
    // after clear() starts the table (`newest` unused).
    void sweep(uint64_t now, uint64_t newest);
    // The byte for an event of epoch `e` (at most the newest since the last
    // sweep): its epoch, or one that reads as far back when it is already
    // out of the window of every event to come.
    uint8_t cellFor(uint64_t e) const
    {
        return e < swept && swept - e > uint64_t(steps_) + 1 ? uint8_t(swept - 128) : uint8_t(e);
    }

    // The neighbours of the cell `centre` (in rows `stride` cells apart)
    // within the window of an event of epoch `epoch` (its low 8 bits) for
    // certain, and those at its edge, within or not.
    struct Support {
        uint32_t within;
        uint32_t edge;
    };
    static Support support(const uint8_t* centre, size_t stride, uint8_t epoch, uint32_t steps)
    {
#if defined(ORVANE_COARSE_SSE2)
        // The three rows' cells x - 1 .. x + 2 in lanes 0-3, 4-7 and 8-11; the
        // neighbours are lanes 0, 1, 2, 4, 6, 8, 9 and 10.
        uint32_t above, below;
        std::memcpy(&above, centre - stride - 1, 4);
        std::memcpy(&below, centre + stride - 1, 4);
        const uint32_t middle = uint32_t(centre[-1]) | uint32_t(centre[1]) << 16;
        const __m128i cells = _mm_set_epi32(0, int(below), int(middle), int(above));
        // Epochs back, flipped for a signed comparison of unsigned bytes.
        const __m128i flip = _mm_set1_epi8(char(0x80));
        const __m128i back = _mm_xor_si128(_mm_sub_epi8(_mm_set1_epi8(char(epoch)), cells), flip);
        const __m128i within = _mm_cmplt_epi8(back, _mm_set1_epi8(char(steps ^ 0x80)));
        const __m128i atMostEdge = _mm_cmplt_epi8(back, _mm_set1_epi8(char((steps + 2) ^ 0x80)));
        // 1 per neighbour within, 16 per neighbour within or at the edge,
        // summed per half.
        const __m128i ones = _mm_set_epi8(0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1);
        const __m128i weighted =
            _mm_add_epi8(_mm_and_si128(within, ones), _mm_and_si128(atMostEdge, _mm_slli_epi16(ones, 4)));
        const __m128i sums = _mm_sad_epu8(weighted, _mm_setzero_si128());
        const uint32_t total = uint32_t(_mm_cvtsi128_si32(sums)) + uint32_t(_mm_extract_epi16(sums, 4));
        const uint32_t withinCount = total & 15;
        return {withinCount, (total >> 4) - withinCount};
#else
        const uint8_t* above = centre - stride;
        const uint8_t* below = centre + stride;
        const uint8_t neighbours[8] = {above[-1], above[0],  above[1], centre[-1],
                                       centre[1], below[-1], below[0], below[1]};
        Support support{0, 0};
        for (const uint8_t cell : neighbours) {
            const uint32_t back = uint8_t(epoch - cell);
            support.within += back < steps;
            support.edge += back - steps <= 1;
        }
        return support;
#endif
    }

    uint8_t* data()
    {
        return cells_.data();
    }
    size_t size() const
    {
        return count;
    }

private:
    std::vector<uint8_t> cells_;  // count cells and 16 bytes that read as none
    size_t count = 0;
    unsigned shift_ = 0;
    uint32_t steps_ = 0;
    uint64_t swept = 0;
    bool started = false;
};

}  // namespace filters
