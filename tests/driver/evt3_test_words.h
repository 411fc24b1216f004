// EVT 3.0 words for the driver tests: random words of every type, drawn
// with the weights and the seed a test gives, and the street mix across a
// 24-bit time wrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "evt3_words.h"
#include "street_mix_evt3.h"
#include "synthetic_stream.h"

namespace orvane_test {

// Appends one word, low byte first.
inline void put(std::string& s, uint16_t w)
{
    s.push_back(char(w & 0xFF));
    s.push_back(char(w >> 8));
}

// Each random word draws a number from 0 to 999; the kinds of word take
// their share of those numbers in this order, and what is left over makes
// words of the types 7 to 15 (extra data, triggers, unknown types).
struct Evt3Weights {
    uint32_t vectorGroup;  // 1 in 4 a VECT_BASE_X first, then a VECT_12 (2 in 3) or a VECT_8
    uint32_t addrY;
    uint32_t addrX;
    uint32_t vectBaseX;
    uint32_t vect12;
    uint32_t vect8;  // bits 11..8 random too: they are not mask bits
    uint32_t timeLow;
    uint32_t timeHigh;  // one up (7 in 10), down by less than 40 (2 in 10) or anywhere
};

struct Evt3WordOptions {
    uint32_t emptyMaskOneIn = 0;   // 1 in N VECT_12 masks are empty; 0: all random
    bool addrYFlag = false;        // ADDR_Y words with a random bit 11 as well
    bool timeLowRuns = false;      // a TIME_LOW draw writes one to three of them
    uint32_t firstTimeHigh = 3;    // where the time high starts
    bool leadingTimeHigh = false;  // the words start with a TIME_HIGH of firstTimeHigh
};

// n draws from the seed; a vector group and a TIME_LOW run write more than
// one word.
inline std::string randomEvt3Words(uint32_t seed, size_t n, const Evt3Weights& weights,
                                   const Evt3WordOptions& options = {})
{
    namespace evt3 = orvane::detail::evt3;
    std::mt19937 rng(seed);
    std::string s;
    uint32_t timeHigh = options.firstTimeHigh;
    if (options.leadingTimeHigh) put(s, evt3::timeHigh(timeHigh));
    auto mask12 = [&] { return options.emptyMaskOneIn && rng() % options.emptyMaskOneIn == 0 ? 0 : rng(); };
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = rng() % 1000;
        uint32_t upTo = 0;
        auto drawn = [&](uint32_t weight) { return r < (upTo += weight); };
        if (drawn(weights.vectorGroup)) {
            if (rng() % 4 == 0) put(s, evt3::word(evt3::VectBaseX, rng()));
            put(s, rng() % 3 ? evt3::vect12(mask12()) : evt3::word(evt3::Vect8, rng()));
        } else if (drawn(weights.addrY)) {
            put(s, options.addrYFlag ? evt3::word(evt3::AddrY, rng()) : evt3::addrY(uint16_t(rng())));
        } else if (drawn(weights.addrX)) {
            put(s, evt3::word(evt3::AddrX, rng()));
        } else if (drawn(weights.vectBaseX)) {
            put(s, evt3::word(evt3::VectBaseX, rng()));
        } else if (drawn(weights.vect12)) {
            put(s, evt3::vect12(mask12()));
        } else if (drawn(weights.vect8)) {
            put(s, evt3::word(evt3::Vect8, rng()));
        } else if (drawn(weights.timeLow)) {
            for (uint32_t k = options.timeLowRuns ? rng() % 3 : 2; k < 3; ++k) put(s, evt3::timeLow(rng()));
        } else if (drawn(weights.timeHigh)) {
            const uint32_t k = rng() % 10;
            timeHigh = k < 7 ? timeHigh + 1 : k < 9 ? timeHigh - (rng() % 40) : rng();
            put(s, evt3::timeHigh(timeHigh));
        } else {
            const uint32_t type = 0x7 + rng() % 9;
            put(s, uint16_t(type << evt3::kTypeShift | (rng() & evt3::kPayloadMask)));
        }
    }
    return s;
}

// durationUs of the street mix (orvane::testing::StreetMixEvt3), starting
// usBeforeWrap microseconds before the 24-bit time wraps.
inline std::string streetMixAcrossAWrap(double eventsPerSecond, uint64_t seed, uint64_t usBeforeWrap,
                                        uint64_t durationUs)
{
    orvane::testing::SyntheticStreamOptions o;
    o.eventsPerSecond = eventsPerSecond;
    o.seed = seed;
    o.startUs = (uint64_t(1) << 24) - usBeforeWrap;
    orvane::testing::StreetMixEvt3 mix(o);
    std::string words;
    mix.next(durationUs, words);
    return words;
}

}  // namespace orvane_test
