// The second part of loadFile's pass over EVT 3.0 data, run on a thread of
// its own while the calling thread passes over the first part.
//
// The tail begins at the first TIME_HIGH at or after a given offset (its
// start), so that its times depend on the state before it only through two
// numbers: the wraps before it (a constant added to every time) and, up to
// its first TIME_LOW (the prologue), the time low carried from before. The
// row state (y, vector base, polarity) of its index entries comes from
// searches over each chunk that are chained to the state at the start once
// it is known. join() turns the relative figures into the ones a single pass
// from the beginning gives, exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "evt3_decoder.h"
#include "evt3_scan.h"

namespace orvane::detail {

class Evt3TailScan {
public:
    // An index entry of the tail before join(): counts and times from the start.
    struct Entry {
        uint64_t offset;          // data offset, a multiple of the index stride
        uint64_t prologueEvents;  // events of the prologue before it
        uint64_t prologueHigh;    // their largest time without the time low (valid when prologueEvents > 0)
        uint64_t events;          // events after the prologue before it
        uint64_t maxTime;         // their running maximum (valid when events > 0)
        Evt3State state;          // times relative to the wraps before the start; rows not set
        bool inPrologue;          // the time low is still the one from before the start
        size_t searches;          // chunks passed before it
    };

    // The words [p, end) at data offset `at`: the first call at the start
    // of the tail (p on its TIME_HIGH), each later one where the previous
    // ended. An index entry is made where a later call begins on a multiple
    // of indexStride, as the single pass makes one where a chunk does.
    void feed(uint64_t at, const uint8_t* p, const uint8_t* end, uint64_t indexStride);

    // The figures of a single pass, given the state, count and running
    // maximum of the events before the start (headEvents > 0).
    struct Joined {
        struct IndexEntry {
            uint64_t offset;
            uint64_t maxPlusOne;
            Evt3State state;
        };
        std::vector<IndexEntry> entries;  // in offset order, the start's one if it is on the stride
        uint64_t events;                  // events of the whole data
        uint64_t maxTime;                 // their running maximum
        Evt3State state;                  // the state at the end of what was fed
    };
    Joined join(const Evt3State& head, uint64_t headEvents, uint64_t headMaxTime, uint64_t indexStride) const;

private:
    // The prologue's words from p: its events, up to the first TIME_LOW.
    const uint8_t* prologue(const uint8_t* p, const uint8_t* end);

    bool started = false;
    uint64_t start = 0;
    uint16_t startTimeHigh = 0;
    Evt3State s;  // relative times
    bool inPrologue = true;
    uint64_t prologueEvents = 0;
    uint64_t prologueHigh = 0;
    uint64_t events = 0;
    uint64_t maxTime = 0;
    std::vector<Entry> entries;
    std::vector<RowStateSearch> searches;  // one per chunk
};

}  // namespace orvane::detail
