#include "render/ModeDrawing.h"

#include <algorithm>
#include <cmath>

#include "render/colourMaps.h"
#include "render/drawEvents.h"

namespace render {

namespace {

// The time surface's ages are tabled up to 16 tau (beyond: below 1e-7, the
// colour of 0) in 1/256ths of tau.
constexpr size_t kSteps = 16 * 256;

void put(uint8_t* p, const PixelColour& c)
{
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
}

}  // namespace

void ModeDrawing::setSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    // The per-pixel memory at the new size.
    const DisplaySettings settings = current;
    setSettings(settings);
}

void ModeDrawing::setSettings(const DisplaySettings& settings)
{
    const size_t pixels = size_t(width_) * size_t(height_);
    current = settings;
    current.tauUs = std::clamp<uint64_t>(current.tauUs, 1, uint64_t(1) << 32);
    if (current.mode == DisplayMode::TimeSurface) {
        lastTimes.assign(pixels, 0);
        counts = {};
        tauFixed = (uint64_t(256) << 32) / current.tauUs;
        onIndex.resize(kSteps + 1);
        offIndex.resize(kSteps + 1);
        for (size_t k = 0; k <= kSteps; ++k) {
            const double v = k == kSteps ? 0.0 : std::exp(-double(k) / 256.0);
            if (current.signedSurface) {
                onIndex[k] = uint8_t(128 + std::lround(v * 127.0));
                offIndex[k] = uint8_t(128 - std::lround(v * 128.0));
            } else {
                onIndex[k] = offIndex[k] = uint8_t(std::lround(v * 255.0));
            }
        }
    } else if (current.mode == DisplayMode::Count) {
        counts.assign(pixels, 0);
        byCount.reserve(65536);
        lastTimes = {};
    } else {
        lastTimes = {};
        counts = {};
    }
    latest = 0;
    anyEvent = false;
}

void ModeDrawing::clear()
{
    if (!anyEvent) return;
    std::fill(lastTimes.begin(), lastTimes.end(), 0);
    std::fill(counts.begin(), counts.end(), 0);
    latest = 0;
    anyEvent = false;
}

void ModeDrawing::add(const orvane::Event2D* first, const orvane::Event2D* last)
{
    if (current.mode == DisplayMode::TimeSurface) {
        uint64_t* times = lastTimes.data();
        uint64_t newest = latest;
        const unsigned w = unsigned(width_), h = unsigned(height_);
        for (const orvane::Event2D* e = first; e != last; ++e) {
            const unsigned x = e->x, y = e->y;
            if (x >= w || y >= h) continue;
            times[size_t(y) * w + x] = (e->timestamp + 1) * 2 + (e->polarity != 0);
            newest = std::max(newest, e->timestamp);
        }
        anyEvent = anyEvent || first != last;
        latest = newest;
    } else if (current.mode == DisplayMode::Count) {
        uint32_t* c = counts.data();
        uint64_t newest = latest;
        const unsigned w = unsigned(width_), h = unsigned(height_);
        for (const orvane::Event2D* e = first; e != last; ++e) {
            const unsigned x = e->x, y = e->y;
            if (x >= w || y >= h) continue;
            uint32_t& n = c[size_t(y) * w + x];
            n += n != UINT32_MAX;
            newest = std::max(newest, e->timestamp);
        }
        anyEvent = anyEvent || first != last;
        latest = newest;
    }
}

uint64_t ModeDrawing::largestCount() const
{
    if (current.mode == DisplayMode::TimeSurface) return 1;
    if (!anyEvent || counts.empty()) return 0;
    return *std::max_element(counts.begin(), counts.end());
}

void ModeDrawing::draw(uint8_t* image, size_t rowStep) const
{
    if (current.mode == DisplayMode::TimeSurface) {
        drawTimeSurface(image, rowStep);
    } else if (current.mode == DisplayMode::Count) {
        drawCounts(image, rowStep);
    }
}

void ModeDrawing::drawTimeSurface(uint8_t* image, size_t rowStep) const
{
    const bool signedValues = current.signedSurface;
    const ColourTable& table = colourTable(current.colourMap, signedValues);
    const PixelColour none = table[signedValues ? 128 : 0];
    const uint64_t* times = lastTimes.data();
    // Ages beyond 16 tau (or too large to scale) take the colour of 0.
    const uint64_t oldest = (uint64_t(kSteps) << 32) / tauFixed + 1;
    for (int y = 0; y < height_; ++y) {
        uint8_t* p = image + size_t(y) * rowStep;
        const size_t row = size_t(y) * size_t(width_);
        for (int x = 0; x < width_; ++x, p += 3) {
            const uint64_t stored = times[row + size_t(x)];
            if (stored == 0) {
                put(p, none);
                continue;
            }
            const uint64_t age = latest - (stored / 2 - 1);
            const size_t k = age >= oldest
                                 ? kSteps
                                 : size_t(std::min<uint64_t>((age * tauFixed + (1u << 31)) >> 32, kSteps));
            put(p, table[(stored & 1) ? onIndex[k] : offIndex[k]]);
        }
    }
}

void ModeDrawing::drawCounts(uint8_t* image, size_t rowStep) const
{
    const ColourTable& table = colourTable(current.colourMap, false);
    const uint64_t largest = largestCount();
    // Colour indices by count, up to the largest count (or 65,535, the rest
    // computed).
    constexpr uint64_t kTabled = 65535;
    const bool log = current.logCount;
    const double top = largest == 0 ? 1.0 : (log ? std::log1p(double(largest)) : double(largest));
    auto index = [&](uint64_t c) {
        const double v = (log ? std::log1p(double(c)) : double(c)) / top;
        return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    byCount.resize(size_t(std::min(largest, kTabled)) + 1);
    for (size_t c = 0; c < byCount.size(); ++c) byCount[c] = index(c);
    const uint32_t* c = counts.data();
    for (int y = 0; y < height_; ++y) {
        uint8_t* p = image + size_t(y) * rowStep;
        const size_t row = size_t(y) * size_t(width_);
        for (int x = 0; x < width_; ++x, p += 3) {
            const uint32_t n = c[row + size_t(x)];
            put(p, table[n < byCount.size() ? byCount[n] : index(n)]);
        }
    }
}

}  // namespace render
