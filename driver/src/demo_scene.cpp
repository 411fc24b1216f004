/*
 * Generates the demo camera's events from a deterministic xorshift generator. Each generate call
 * turns the interval length into an event count, places the bar, the dots and the noise as they
 * stand at the interval's middle, and appends events with evenly spread times. The generator state
 * and the fractional carry persist between calls, so the output depends on the whole sequence of
 * calls, not on each interval alone.
 */
#include "demo_scene.h"

#include <algorithm>
#include <cmath>

namespace orvane::detail {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kDots = 12;
constexpr double kDotRadius = 7.0;

}  // namespace

// Sizes below 16 are raised to 16, so the modulo and wrapping by width and height never divide by
// zero. A zero seed becomes 1 because a zero xorshift state would stay zero.
DemoScene::DemoScene(uint16_t width_, uint16_t height_, uint32_t seed)
    : width(std::max<uint16_t>(width_, 16)), height(std::max<uint16_t>(height_, 16)), rng(seed ? seed : 1)
{
}

uint32_t DemoScene::random()
{
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return rng;
}

void DemoScene::generate(uint64_t fromUs, uint64_t toUs, std::vector<Event2D>& out)
{
    if (toUs <= fromUs) return;
    const double exact = double(toUs - fromUs) * 1e-6 * kEventsPerSecond + carry;
    const uint64_t n = uint64_t(exact);
    // The fraction left after rounding down is added to the next interval, so counts that fall
    // just short of a whole number lose no events over many calls.
    carry = exact - double(n);
    if (n == 0) return;

    // The scene at the middle of the interval (it moves little within one run).
    const double seconds = double((fromUs + toUs) / 2) * 1e-6;
    const double cx = width / 2.0, cy = height / 2.0;
    const double angle = seconds * 2.0 * kPi / 4.0;  // one turn every 4 s
    const double ca = std::cos(angle), sa = std::sin(angle);
    const double barLength = std::min(width, height) * 0.4;
    double dotX[kDots], dotY[kDots], dotVx[kDots], dotVy[kDots];
    for (int d = 0; d < kDots; ++d) {
        dotVx[d] = 40.0 + 15.0 * d;
        dotVy[d] = 25.0 - 5.0 * d;
        const double x = 97.0 * d + dotVx[d] * seconds;
        const double y = 53.0 * d + dotVy[d] * seconds;
        dotX[d] = x - std::floor(x / width) * width;
        dotY[d] = y - std::floor(y / height) * height;
    }

    out.reserve(out.size() + n);
    for (uint64_t k = 0; k < n; ++k) {
        // Times step evenly up to toUs: from 0 to 10 with n = 3 gives 3, 6 and 10.
        const uint64_t t = fromUs + (toUs - fromUs) * (k + 1) / n;
        const uint32_t r = random();
        double x, y;
        uint8_t p;
        const unsigned kind = r % 10;
        if (kind < 6) {
            // The bar: its leading edge brightens, its trailing edge darkens.
            const double along = (double(random() % 2001) / 1000.0 - 1.0) * barLength;
            p = uint8_t(r >> 8 & 1);
            const double side = p ? 1.5 : -1.5;
            x = cx + along * ca - side * sa * (along >= 0 ? 1 : -1);
            y = cy + along * sa + side * ca * (along >= 0 ? 1 : -1);
        } else if (kind < 9) {
            const int d = int((r >> 8) % kDots);
            const double phi = double(random() % 628) / 100.0;
            const double ux = std::cos(phi), uy = std::sin(phi);
            x = dotX[d] + kDotRadius * ux;
            y = dotY[d] + kDotRadius * uy;
            p = (ux * dotVx[d] + uy * dotVy[d]) > 0 ? 1 : 0;
        } else {
            x = double(random() % width);
            y = double(random() % height);
            p = uint8_t(r >> 8 & 1);
        }
        // Points outside the sensor are dropped after their time and random draws are taken, so
        // fewer than n events may be appended.
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        out.emplace_back(uint16_t(x), uint16_t(y), p, t);
    }
}

}  // namespace orvane::detail
