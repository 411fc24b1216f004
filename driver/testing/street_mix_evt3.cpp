/*
 * Generates EVT 3.0 words with a street recording's mix from a xorshift generator, and tallies the
 * words of a byte stream by type. StreetMixEvt3::next writes rows until its fractional clock
 * passes the requested end: an optional time pair, one ADDR_Y, two to four ADDR_X words and
 * sometimes a four-word vector group. After each row the clock advances by that row's events at
 * the chosen rate. put and putTime share wordsSinceTimeHigh, which decides when TIME_HIGH is
 * repeated.
 */
#include "street_mix_evt3.h"

#include <algorithm>

#include "evt3_words.h"

namespace orvane::testing {

namespace {

namespace evt3 = orvane::detail::evt3;

// The street recording's shape: rows of two, three or four single events
// (20 %, 29 %, 51 %: 3.31 on average), a vector group after 17.6 % of the
// rows with 2.09 of its 32 pixels set, a TIME_LOW after 14.5 % of the rows.
constexpr uint32_t kTwoSingles = 13107, kThreeSingles = 32113;  // of 65536: 20 %, then 49 %
constexpr uint32_t kVectorRow = 11534;                          // of 65536: 17.6 %
constexpr uint32_t kTimeLowRow = 9523;                          // of 65536: 14.5 %
constexpr uint32_t kVectorPixel = 4280;                         // of 65536: 2.09 / 32
constexpr uint64_t kTimeHighEvery = 500;                        // words

}  // namespace

// Seed 0 gives the state 7 rather than 0, a state that xorshift would never leave.
StreetMixEvt3::StreetMixEvt3(const SyntheticStreamOptions& o)
    : options(o), rng(o.seed * 0x9E3779B97F4A7C15ull + 7), clock(double(o.startUs))
{
    // A width of at least 32 keeps width / 32 nonzero for the vector base below, and a height of
    // at least 1 keeps the row modulo defined.
    options.width = std::max<uint16_t>(options.width, 32);
    options.height = std::max<uint16_t>(options.height, 1);
}

uint64_t StreetMixEvt3::random()
{
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    return rng;
}

void StreetMixEvt3::put(uint16_t w, std::string& words)
{
    words.push_back(char(w & 0xFF));
    words.push_back(char(w >> 8));
    ++wordsSinceTimeHigh;
}

void StreetMixEvt3::putTime(std::string& words)
{
    const uint64_t t = uint64_t(clock);
    const uint64_t high = t >> evt3::kTimeLowBits;
    // A TIME_HIGH is written when the upper bits change, and again after 500 words even when they
    // have not; the first call always writes one because lastTimeHigh starts at all ones.
    if (high != lastTimeHigh || wordsSinceTimeHigh >= kTimeHighEvery) {
        put(evt3::timeHigh(uint32_t(high & evt3::kPayloadMask)), words);
        lastTimeHigh = high;
        wordsSinceTimeHigh = 0;
    }
    put(evt3::timeLow(uint32_t(t & evt3::kPayloadMask)), words);
}

void StreetMixEvt3::next(uint64_t durationUs, std::string& words)
{
    // The floor keeps a zero or negative rate from dividing by zero below; with it, each row moves
    // the clock by billions of microseconds.
    const double perUs = std::max(options.eventsPerSecond * 1e-6, 1e-9);
    const double end = clock + double(durationUs);
    while (clock < end) {
        if (lastTimeHigh == ~uint64_t(0) || (random() & 0xFFFF) < kTimeLowRow) putTime(words);
        const uint64_t r = random();
        const uint16_t y = uint16_t((r >> 8) % options.height);
        const uint32_t pick = uint32_t(r >> 48);
        // pick is the top 16 bits: below 13107 gives two singles, below 32113 three, otherwise
        // four; e.g. pick 20000 gives three.
        const unsigned singles = pick < kTwoSingles ? 2 : pick < kThreeSingles ? 3 : 4;
        put(evt3::addrY(y), words);
        for (unsigned k = 0; k < singles; ++k) {
            const uint64_t e = random();
            put(evt3::addrX(uint16_t(e % options.width), unsigned(e >> 40) & 1), words);
        }
        unsigned rowEvents = singles;
        if ((random() & 0xFFFF) < kVectorRow) {
            const uint64_t g = random();
            // base is a multiple of 32 inside the width; e.g. width 1280 gives 40 groups with
            // bases 0 to 1248.
            const uint16_t base = uint16_t(32 * ((g >> 8) % (options.width / 32)));
            uint32_t mask = 0;
            for (unsigned bit = 0; bit < 32; bit += 4) {
                const uint64_t q = random();
                for (unsigned k = 0; k < 4; ++k)
                    if (((q >> (16 * k)) & 0xFFFF) < kVectorPixel) mask |= 1u << (bit + k);
            }
            put(evt3::vectBaseX(base, unsigned(g >> 40) & 1), words);
            put(evt3::vect12(mask & 0xFFF), words);
            put(evt3::vect12((mask >> 12) & 0xFFF), words);
            put(evt3::vect8(mask >> 24), words);
            for (uint32_t m = mask; m; m &= m - 1) ++rowEvents;
        }
        events += rowEvents;
        // E.g. at 10 Mev/s perUs is 10, so a row of 5 events advances the clock by 0.5 us, and two
        // rows then share one TIME_LOW value.
        clock += double(rowEvents) / perUs;
    }
}

void Evt3WordMix::add(const uint8_t* data, size_t size)
{
    // A trailing odd byte is skipped; words counts size / 2, the same whole words the loop reads.
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint32_t w = uint32_t(data[i]) | (uint32_t(data[i + 1]) << 8);
        const uint32_t type = evt3::type(w);
        ++byType[type];
        uint32_t mask = type == evt3::Vect12  ? (w & evt3::kPayloadMask)
                        : type == evt3::Vect8 ? (w & evt3::kVect8Mask)
                                              : 0;
        for (; mask; mask &= mask - 1) ++vectorEvents;
        if (type == evt3::AddrX) ++singleEvents;
    }
    words += size / 2;
}

}  // namespace orvane::testing
