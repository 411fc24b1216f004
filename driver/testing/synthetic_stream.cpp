/*
 * Generates synthetic events one microsecond at a time. A fractional carry turns the rate into a
 * whole event count for each microsecond, and that count is split into row runs of geometric
 * length at random positions, all stamped with that microsecond.
 */
#include "synthetic_stream.h"

#include <algorithm>
#include <cmath>

namespace orvane::testing {

double SyntheticStream::defaultRunLength(double eventsPerSecond)
{
    // 10 Mev/s: 1.15 (about a quarter of the events in rows of two or more);
    // 100 Mev/s: 5.7 (nearly all events in rows).
    return std::clamp(1.0 + 0.15 * std::pow(eventsPerSecond / 10.0e6, 1.5), 1.0, 10.0);
}

SyntheticStream::SyntheticStream(const SyntheticStreamOptions& o)
    : options(o),
      runLength(o.meanRunLength > 0 ? o.meanRunLength : defaultRunLength(o.eventsPerSecond)),
      now(o.startUs),
      rng(o.seed * 0x9E3779B97F4A7C15ull + 1)
{
    // A width of at least 32 keeps width - len + 1 positive for runs of up to 32 pixels.
    options.width = std::max<uint16_t>(options.width, 32);
    options.height = std::max<uint16_t>(options.height, 1);
}

uint64_t SyntheticStream::random()
{
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    return rng;
}

void SyntheticStream::next(uint64_t durationUs, std::vector<Event2D>& out)
{
    const double perUs = options.eventsPerSecond * 1e-6;
    // Run lengths follow a geometric distribution with the chosen mean.
    const uint32_t longer = uint32_t((1.0 - 1.0 / runLength) * 65536.0);
    for (uint64_t i = 0; i < durationUs; ++i, ++now) {
        // E.g. at 1.5 Mev/s the carry yields 1, 2, 1, 2 events on successive microseconds.
        carry += perUs;
        uint64_t n = uint64_t(carry);
        carry -= double(n);
        while (n > 0) {
            const uint64_t r = random();
            unsigned len = 1;
            while (len < 32 && (random() & 0xFFFF) < longer) ++len;
            // Runs are cut to the events left in this microsecond, so each microsecond holds
            // exactly its count.
            if (len > n) len = unsigned(n);
            const uint16_t y = uint16_t((r >> 8) % options.height);
            const uint16_t x0 = uint16_t((r >> 24) % (options.width - len + 1));
            const uint8_t p = uint8_t((r >> 40) & 1);
            for (unsigned k = 0; k < len; ++k) out.emplace_back(uint16_t(x0 + k), y, p, now);
            n -= len;
        }
    }
}

std::vector<Event2D> syntheticEvents(const SyntheticStreamOptions& options, uint64_t durationUs)
{
    std::vector<Event2D> events;
    SyntheticStream stream(options);
    stream.next(durationUs, events);
    return events;
}

}  // namespace orvane::testing
