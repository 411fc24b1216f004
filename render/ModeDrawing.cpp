#include "render/ModeDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "filters/prefetch.h"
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

// Streams the memory [first, first + bytes) into the cache ahead of random
// reads within it: read in order, it arrives at the memory's full speed.
void fetchRegion(const void* first, size_t bytes)
{
    const uint8_t* p = static_cast<const uint8_t*>(first);
    for (size_t i = 0; i < bytes; i += 64) filters::prefetch(p + i);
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
    events = {};
    bands = {};
    counted = {};
    counts = {};
    if (current.mode == DisplayMode::TimeSurface) {
        tauFixed = (uint64_t(256) << 32) / current.tauUs;
        const ColourTable& table = colourTable(current.colourMap, current.signedSurface);
        onColours.resize(kSteps + 1);
        offColours.resize(kSteps + 1);
        for (size_t k = 0; k <= kSteps; ++k) {
            const double v = k == kSteps ? 0.0 : std::exp(-double(k) / 256.0);
            if (current.signedSurface) {
                onColours[k] = table[size_t(128 + std::lround(v * 127.0))];
                offColours[k] = table[size_t(128 - std::lround(v * 128.0))];
            } else {
                onColours[k] = offColours[k] = table[size_t(std::lround(v * 255.0))];
            }
        }
    } else if (current.mode == DisplayMode::Count) {
        counts.assign(pixels, 0);
        const size_t bandCount = (size_t(height_) + (size_t(1) << kBandShift) - 1) >> kBandShift;
        bands.resize(bandCount);
        counted.assign(bandCount, 0);
        byCount.reserve(65536);
    }
    largest = 0;
    latest = 0;
    anyEvent = false;
}

void ModeDrawing::clear()
{
    if (!anyEvent) return;
    events.clear();
    // Only the counted pixels have a count to take back to 0: one by one in
    // a band of few events, the whole band's counts otherwise.
    const size_t w = size_t(width_);
    const size_t bandCells = w << kBandShift;
    for (size_t b = 0; b < bands.size(); ++b) {
        const uint32_t* band = bands[b].data();
        if (counted[b] * 16 < bandCells) {
            for (size_t i = 0; i < counted[b]; ++i)
                counts[size_t(band[i] >> 16) * w + (band[i] & 0xffff)] = 0;
        } else {
            const size_t from = b * bandCells;
            std::fill(counts.begin() + ptrdiff_t(from),
                      counts.begin() + ptrdiff_t(std::min(counts.size(), from + bandCells)), 0u);
        }
        bands[b].clear();
        counted[b] = 0;
    }
    largest = 0;
    latest = 0;
    anyEvent = false;
}

void ModeDrawing::add(const orvane::Event2D* first, const orvane::Event2D* last)
{
    const unsigned w = unsigned(width_), h = unsigned(height_);
    if (current.mode == DisplayMode::TimeSurface) {
        uint64_t newest = latest;
        events.reserve(events.size() + size_t(last - first));
        for (const orvane::Event2D* e = first; e != last; ++e) {
            if (e->x >= w || e->y >= h) continue;
            events.push_back(*e);
            newest = std::max(newest, e->timestamp);
        }
        anyEvent = anyEvent || first != last;
        latest = newest;
    } else if (current.mode == DisplayMode::Count) {
        uint64_t newest = latest;
        std::vector<uint32_t>* byBand = bands.data();
        for (const orvane::Event2D* e = first; e != last; ++e) {
            const unsigned x = e->x, y = e->y;
            if (x >= w || y >= h) continue;
            byBand[y >> kBandShift].push_back((uint32_t(y) << 16) | x);
            newest = std::max(newest, e->timestamp);
        }
        anyEvent = anyEvent || first != last;
        latest = newest;
    }
}

void ModeDrawing::tally() const
{
    uint32_t* c = counts.data();
    const size_t w = size_t(width_);
    uint64_t top = largest;
    const size_t bandCells = w << kBandShift;
    for (size_t b = 0; b < bands.size(); ++b) {
        const std::vector<uint32_t>& band = bands[b];
        if (counted[b] == band.size()) continue;
        // The band's counts in cache first, unless it has few events.
        if ((band.size() - counted[b]) * 16 >= bandCells) {
            fetchRegion(c + b * bandCells,
                        std::min(counts.size() - b * bandCells, bandCells) * sizeof(uint32_t));
        }
        for (size_t i = counted[b]; i < band.size(); ++i) {
            uint32_t& n = c[size_t(band[i] >> 16) * w + (band[i] & 0xffff)];
            n += n != UINT32_MAX;
            top = std::max<uint64_t>(top, n);
        }
        counted[b] = band.size();
    }
    largest = top;
}

uint64_t ModeDrawing::largestCount() const
{
    if (current.mode == DisplayMode::TimeSurface) return 1;
    if (!anyEvent || counts.empty()) return 0;
    tally();
    return largest;
}

void ModeDrawing::draw(uint8_t* image, size_t rowStep) const
{
    if (current.mode == DisplayMode::TimeSurface) {
        drawTimeSurface(image, rowStep);
    } else if (current.mode == DisplayMode::Count) {
        drawCounts(image, rowStep);
    }
}

void ModeDrawing::fill(uint8_t* image, size_t rowStep, const PixelColour& colour, int fromRow,
                       int toRow) const
{
    if (width_ == 0 || fromRow >= toRow) return;
    const size_t rowBytes = size_t(width_) * 3;
    uint8_t* first = image + size_t(fromRow) * rowStep;
    if (colour.blue == colour.green && colour.green == colour.red) {
        for (int y = fromRow; y < toRow; ++y) std::memset(image + size_t(y) * rowStep, colour.blue, rowBytes);
        return;
    }
    for (int x = 0; x < width_; ++x) put(first + size_t(x) * 3, colour);
    for (int y = fromRow + 1; y < toRow; ++y) std::memcpy(image + size_t(y) * rowStep, first, rowBytes);
}

void ModeDrawing::drawTimeSurface(uint8_t* image, size_t rowStep) const
{
    // By polarity: a load instead of a branch (polarities are close to
    // random).
    const PixelColour* const byPolarity[2] = {offColours.data(), onColours.data()};
    // Pixels without an event show the colour of 0; the events are drawn
    // in order, so that each pixel ends with its latest.
    fill(image, rowStep, onColours[kSteps], 0, height_);
    // Ages beyond 16 tau (or too large to scale) take the colour of 0.
    const uint64_t oldest = (uint64_t(kSteps) << 32) / tauFixed + 1;
    const uint64_t scale = tauFixed;
    const uint64_t frame = latest;
    for (const orvane::Event2D& e : events) {
        const uint64_t age = frame - e.timestamp;
        const size_t k =
            age >= oldest ? kSteps : size_t(std::min<uint64_t>((age * scale + (1u << 31)) >> 32, kSteps));
        put(image + size_t(e.y) * rowStep + size_t(e.x) * 3, byPolarity[e.polarity != 0][k]);
    }
}

void ModeDrawing::drawCounts(uint8_t* image, size_t rowStep) const
{
    const ColourTable& table = colourTable(current.colourMap, false);
    // A frame of no size has no bands.
    if (bands.empty()) return;
    const uint64_t top = largestCount();
    // Colour indices by count, up to the largest count (or 65,535, the rest
    // computed).
    constexpr uint64_t kTabled = 65535;
    const bool log = current.logCount;
    const double scaleTop = top == 0 ? 1.0 : (log ? std::log1p(double(top)) : double(top));
    auto index = [&](uint64_t c) {
        const double v = (log ? std::log1p(double(c)) : double(c)) / scaleTop;
        return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    byCount.resize(size_t(std::min(top, kTabled)) + 1);
    for (size_t c = 0; c < byCount.size(); ++c) byCount[c] = index(c);
    // Band by band, in cache: the band's rows in the colour of 0, then its
    // events' pixels in the colour of their counts.
    const uint32_t* c = counts.data();
    const uint8_t* indices = byCount.data();
    const size_t tabled = byCount.size();
    const size_t w = size_t(width_);
    const PixelColour none = table[indices[0]];
    for (size_t b = 0; b < bands.size(); ++b) {
        const int fromRow = int(b << kBandShift);
        fill(image, rowStep, none, fromRow, std::min(height_, fromRow + (1 << kBandShift)));
        const size_t bandCells = w << kBandShift;
        if (bands[b].size() * 16 >= bandCells) {
            fetchRegion(c + b * bandCells,
                        std::min(counts.size() - b * bandCells, bandCells) * sizeof(uint32_t));
        }
        for (const uint32_t xy : bands[b]) {
            const size_t x = xy & 0xffff, y = xy >> 16;
            const uint32_t n = c[y * w + x];
            put(image + y * rowStep + x * 3, table[n < tabled ? indices[n] : index(n)]);
        }
    }
}

}  // namespace render
