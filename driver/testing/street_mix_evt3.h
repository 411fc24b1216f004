// EVT 3.0 words of a street recording's mix, for the driver's tests and
// benchmarks (they use the driver's own word layout).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "synthetic_stream.h"

namespace orvane::testing {

// EVT 3.0 words with the mix of a real 1280 x 720 street recording, written
// as its sensor writes them (options: eventsPerSecond, width, height, seed,
// startUs; meanRunLength is not used). Per 100 words about 19.3 ADDR_Y,
// 63.9 ADDR_X, 3.4 VECT_BASE_X, 6.9 VECT_12, 3.4 VECT_8, 2.9 TIME_LOW and 0.2
// TIME_HIGH: rows of two to four single events (about one ADDR_Y per three
// of them), a sparse 32-pixel vector group (VECT_BASE_X, VECT_12, VECT_12,
// VECT_8) in about one row of six, so that about 10 % of the events come
// from vectors, and a TIME_LOW about every 35 words, whatever the rate (at
// high rates several TIME_LOW words carry the same microsecond). TIME_HIGH
// is repeated every 500 words, as a sensor does.
class StreetMixEvt3 {
public:
    explicit StreetMixEvt3(const SyntheticStreamOptions& options);

    // Appends the words of the next durationUs microseconds.
    void next(uint64_t durationUs, std::string& words);
    uint64_t eventsWritten() const { return events; }

private:
    uint64_t random();
    void put(uint16_t w, std::string& words);
    void putTime(std::string& words);

    SyntheticStreamOptions options;
    uint64_t rng;
    double clock;                          // time of the next row, us (fractional)
    uint64_t lastTimeHigh = ~uint64_t(0);  // time >> 12 of the last TIME_HIGH written
    uint64_t wordsSinceTimeHigh = 0;
    uint64_t events = 0;
};

// Words of each EVT 3.0 type (index: the 4-bit type) and the events of
// ADDR_X and vector words, in words added piece by piece.
struct Evt3WordMix {
    uint64_t byType[16] = {};
    uint64_t words = 0;
    uint64_t singleEvents = 0;  // ADDR_X words
    uint64_t vectorEvents = 0;  // set mask bits of VECT_12 and VECT_8 words

    void add(const uint8_t* data, size_t size);  // whole words only
    double per100(unsigned type) const { return words ? 100.0 * double(byType[type]) / double(words) : 0.0; }
    double vectorShare() const
    {
        const uint64_t all = singleEvents + vectorEvents;
        return all ? double(vectorEvents) / double(all) : 0.0;
    }
};

}  // namespace orvane::testing
