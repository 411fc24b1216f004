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
// The time surface's stamps hold times within kStampSpan us after their
// base, which lies kStampSpan / 2 us before the frame's first event.
constexpr uint64_t kStampSpan = uint64_t(1) << 31;
// How far ahead the time surface and the counts ask for memory: the events
// they read 2 KB ahead (the processor's own fetching falls behind on a
// frame's events), the pixels the stamps draw 32 stamps ahead (scattered
// over the image).
constexpr size_t kEventsAhead = 128;
constexpr size_t kStampsAhead = 32;

void put(uint8_t* p, const PixelColour& c)
{
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
}

// The colours of the counts 0 to 255, each in 4 bytes (blue, green, red, 0).
using CountColours = uint8_t[256][4];
// The colours of four pixels whose counts are below 4, in 16 bytes (the
// first 12 bytes: the four pixels), indexed by the counts' bits c0 | c1 << 2
// | c2 << 4 | c3 << 6.
using QuadColours = uint8_t[256][16];

// The indices into QuadColours of the first and last four of eight counts,
// each below 4, in the bytes of `eight` (the first count in the lowest
// byte), by one multiplication: it brings count k from bit 8k to bit 24 + 2k
// (k < 4) or 32 + 24 + 2(k - 4) (k >= 4), and its other products land
// between those bytes without overlapping, or beyond bit 63.
struct QuadIndices {
    uint32_t first;
    uint32_t last;
};
QuadIndices quadIndices(uint64_t eight)
{
    constexpr uint64_t kGather = (uint64_t(1) << 24) | (1u << 18) | (1u << 12) | (1u << 6);
    const uint64_t gathered = eight * kGather;
    return {uint32_t(gathered >> 24) & 0xff, uint32_t(gathered >> 56)};
}

// Eight counts in the bytes of a 64-bit number, the first in the lowest.
uint64_t loadEight(const uint8_t* counts)
{
    uint64_t eight;
    std::memcpy(&eight, counts, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    eight = __builtin_bswap64(eight);
#endif
    return eight;
}

// Colours one row of counts, eight pixels at a time: in the colour of 0
// when none of them has an event, four by four through QuadColours when all
// eight counts are below 4, otherwise each pixel's 4 bytes. Each store
// writes a few bytes past its pixels that the next store overwrites; the
// last pixels of the row take their 3 bytes each, so that nothing is
// written past the row.
void colourRow(uint8_t* row, const uint8_t* counts, size_t width, const CountColours& colours,
               const QuadColours& quads)
{
    uint8_t none[24];
    for (size_t i = 0; i < 24; i += 3) std::memcpy(none + i, colours[0], 3);
    constexpr uint64_t kFourOrMore = 0xfcfcfcfcfcfcfcfcull;
    size_t x = 0;
    for (; x + 16 <= width; x += 8) {
        const uint64_t eight = loadEight(counts + x);
        uint8_t* p = row + x * 3;
        if (eight == 0) {
            std::memcpy(p, none, 24);
        } else if ((eight & kFourOrMore) == 0) {
            const QuadIndices quad = quadIndices(eight);
            std::memcpy(p, quads[quad.first], 16);
            std::memcpy(p + 12, quads[quad.last], 16);
        } else {
            for (size_t i = 0; i < 8; ++i) std::memcpy(p + i * 3, colours[counts[x + i]], 4);
        }
    }
    for (; x < width; ++x) std::memcpy(row + x * 3, colours[counts[x]], 3);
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
    stamps = {};
    stampCount = 0;
    wide = false;
    counts = {};
    beyondByte = {};
    beyondPixels = {};
    byAgeTabled = 0;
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
    }
    largestByte = 0;
    largestKnown = true;
    largestBeyond = 0;
    latest = 0;
    anyEvent = false;
}

void ModeDrawing::clear()
{
    if (!anyEvent) return;
    events.clear();
    stampCount = 0;
    wide = false;
    std::fill(counts.begin(), counts.end(), uint8_t(0));
    for (const uint32_t pixel : beyondPixels) beyondByte[pixel] = 0;
    beyondPixels.clear();
    largestByte = 0;
    largestKnown = true;
    largestBeyond = 0;
    latest = 0;
    anyEvent = false;
}

void ModeDrawing::add(const orvane::Event2D* first, const orvane::Event2D* last)
{
    const unsigned w = unsigned(width_), h = unsigned(height_);
    if (current.mode == DisplayMode::TimeSurface) {
        anyEvent = anyEvent || first != last;
        if (wide) {
            addWide(first, last);
            return;
        }
        if (stampCount == 0) {
            // The base: half the stamps' span before the frame's first event.
            const orvane::Event2D* e = first;
            while (e != last && (e->x >= w || e->y >= h)) ++e;
            if (e == last) return;
            base = e->timestamp - std::min(e->timestamp, kStampSpan / 2);
            earliestStamp = UINT32_MAX;
        }
        if (stamps.size() < stampCount + size_t(last - first))
            stamps.resize(std::max(stampCount + size_t(last - first), stamps.size() * 2));
        Stamp* out = stamps.data();
        size_t n = stampCount;
        uint64_t newest = latest;
        uint32_t earliest = earliestStamp;
        const uint64_t from = base;
        for (const orvane::Event2D* e = first; e != last; ++e) {
            filters::prefetchAddress(reinterpret_cast<uintptr_t>(e) + kEventsAhead * sizeof(orvane::Event2D));
            const unsigned x = e->x, y = e->y;
            if (x >= w || y >= h) continue;
            const uint64_t time = e->timestamp - from;
            if (time >= kStampSpan) {
                // Too far from the others for a stamp: this frame's events
                // are kept in full.
                stampCount = n;
                latest = newest;
                widen();
                addWide(e, last);
                return;
            }
            out[n++] = {y * w + x, uint32_t(time) << 1 | uint32_t(e->polarity != 0)};
            newest = std::max(newest, e->timestamp);
            earliest = std::min(earliest, uint32_t(time));
        }
        stampCount = n;
        latest = newest;
        earliestStamp = earliest;
    } else if (current.mode == DisplayMode::Count) {
        uint64_t newest = latest;
        uint8_t* c = counts.data();
        for (const orvane::Event2D* e = first; e != last; ++e) {
            filters::prefetchAddress(reinterpret_cast<uintptr_t>(e) + kEventsAhead * sizeof(orvane::Event2D));
            const unsigned x = e->x, y = e->y;
            if (x >= w || y >= h) continue;
            const size_t pixel = size_t(y) * w + x;
            const unsigned n = c[pixel];
            newest = std::max(newest, e->timestamp);
            if (n == 255) {
                countBeyondByte(pixel);
                continue;
            }
            c[pixel] = uint8_t(n + 1);
        }
        largestKnown = false;
        anyEvent = anyEvent || first != last;
        latest = newest;
    }
}

void ModeDrawing::addWide(const orvane::Event2D* first, const orvane::Event2D* last)
{
    const unsigned w = unsigned(width_), h = unsigned(height_);
    uint64_t newest = latest;
    for (const orvane::Event2D* e = first; e != last; ++e) {
        if (e->x >= w || e->y >= h) continue;
        events.push_back(*e);
        newest = std::max(newest, e->timestamp);
    }
    latest = newest;
}

void ModeDrawing::widen()
{
    events.clear();
    events.reserve(stampCount);
    for (size_t i = 0; i < stampCount; ++i) {
        const Stamp& s = stamps[i];
        events.emplace_back(uint16_t(s.pixel % unsigned(width_)), uint16_t(s.pixel / unsigned(width_)),
                            uint8_t(s.timeAndPolarity & 1), base + (s.timeAndPolarity >> 1));
    }
    stampCount = 0;
    wide = true;
}

void ModeDrawing::countBeyondByte(size_t pixel)
{
    if (beyondByte.empty()) beyondByte.assign(counts.size(), 0);
    uint32_t& n = beyondByte[pixel];
    if (n == 0) beyondPixels.push_back(uint32_t(pixel));
    // The whole count, 255 + n, stops at the largest 32-bit number.
    n += n != UINT32_MAX - 255;
    largestBeyond = std::max(largestBeyond, n);
}

uint64_t ModeDrawing::largestCount() const
{
    if (current.mode == DisplayMode::TimeSurface) return 1;
    if (current.mode != DisplayMode::Count) return 0;
    if (!beyondPixels.empty()) return 255 + uint64_t(largestBeyond);
    if (!largestKnown) {
        // One pass over the counts, many at a time, instead of a running
        // largest in add() that waits for each count read.
        uint8_t top = 0;
        for (const uint8_t n : counts) top = std::max(top, n);
        largestByte = top;
        largestKnown = true;
    }
    return largestByte;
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
    // The colour's step: the age in 1/256ths of tau, rounded; ages beyond
    // 16 tau (or too large to scale) take the colour of 0.
    const uint64_t oldest = (uint64_t(kSteps) << 32) / tauFixed + 1;
    const uint64_t scale = tauFixed;
    const auto step = [oldest, scale](uint64_t age) {
        return size_t(std::min<uint64_t>((std::min(age, oldest) * scale + (1u << 31)) >> 32, kSteps));
    };
    if (wide) {
        for (const orvane::Event2D& e : events) {
            put(image + size_t(e.y) * rowStep + size_t(e.x) * 3,
                byPolarity[e.polarity != 0][step(latest - e.timestamp)]);
        }
        return;
    }
    // Every stamp's time lies at or before the frame's, and at or after the
    // earliest stamp's.
    const uint32_t frame = uint32_t(latest - base);
    const uint32_t w = uint32_t(width_);
    const Stamp* s = stamps.data();
    const size_t count = stampCount;
    const uint64_t reach = std::min<uint64_t>(frame - std::min(earliestStamp, frame), oldest);
    if (reach >= std::max<uint64_t>(uint64_t(1) << 16, count)) {
        // Ages too many to table for the frame's stamps.
        for (size_t i = 0; i < count; ++i) {
            const uint32_t pixel = s[i].pixel, time = s[i].timeAndPolarity;
            put(image + size_t(pixel / w) * rowStep + size_t(pixel % w) * 3,
                byPolarity[time & 1][step(frame - (time >> 1))]);
        }
        return;
    }
    // The colours of the ages 0 to reach by polarity (beyond reach: the
    // colour of 0, reach being 16 tau then), indexed straight by the frame's
    // doubled time and the stamp: 2 x (frame - time) + (1 - polarity).
    // The ages' colours depend on the settings only: the table is kept
    // from frame to frame and grown to the frame's reach.
    if (byAge.size() < 2 * reach + 2) byAge.resize(2 * reach + 2);
    for (uint64_t age = byAgeTabled; age <= reach; ++age) {
        const size_t k = step(age);
        std::memcpy(byAge[2 * age].data(), &onColours[k], 3);
        std::memcpy(byAge[2 * age + 1].data(), &offColours[k], 3);
    }
    byAgeTabled = std::max(byAgeTabled, reach + 1);
    const uint32_t doubledFrame = 2 * frame + 1;
    const uint32_t lastIndex = uint32_t(2 * reach + 1);
    const std::array<uint8_t, 4>* colours = byAge.data();
    if (rowStep == size_t(w) * 3) {
        // Rows one after the other: a pixel's bytes lie 3 x its index in.
        const auto drawStamp = [s, image, doubledFrame, lastIndex, colours](size_t i) {
            const uint32_t index = std::min(doubledFrame - s[i].timeAndPolarity, lastIndex);
            std::memcpy(image + size_t(s[i].pixel) * 3, colours[index].data(), 3);
        };
        // The pixels are scattered over an image larger than the cache:
        // each is asked for a few stamps before it is drawn.
        const size_t ahead = count - std::min(count, kStampsAhead);
        size_t i = 0;
        for (; i < ahead; ++i) {
            filters::prefetchForWrite(image + size_t(s[i + kStampsAhead].pixel) * 3);
            drawStamp(i);
        }
        for (; i < count; ++i) drawStamp(i);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t pixel = s[i].pixel;
        const uint32_t index = std::min(doubledFrame - s[i].timeAndPolarity, lastIndex);
        std::memcpy(image + size_t(pixel / w) * rowStep + size_t(pixel % w) * 3, colours[index].data(), 3);
    }
}

void ModeDrawing::drawCounts(uint8_t* image, size_t rowStep) const
{
    const ColourTable& table = colourTable(current.colourMap, false);
    const uint64_t top = largestCount();
    const bool log = current.logCount;
    const double scaleTop = top == 0 ? 1.0 : (log ? std::log1p(double(top)) : double(top));
    auto colour = [&](uint64_t c) {
        const double v = (log ? std::log1p(double(c)) : double(c)) / scaleTop;
        return table[size_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0))];
    };
    // The colours of the counts 0 to 255 (the pixels counted past 255 are
    // painted again below), and of four pixels whose counts are below 4.
    CountColours colours;
    for (size_t c = 0; c < 256; ++c) {
        const PixelColour p = colour(c);
        colours[c][0] = p.blue;
        colours[c][1] = p.green;
        colours[c][2] = p.red;
        colours[c][3] = 0;
    }
    QuadColours quads;
    for (size_t i = 0; i < 256; ++i) {
        for (size_t k = 0; k < 4; ++k) std::memcpy(quads[i] + k * 3, colours[(i >> (2 * k)) & 3], 3);
        std::memset(quads[i] + 12, 0, 4);
    }
    const size_t w = size_t(width_);
    for (int y = 0; y < height_; ++y)
        colourRow(image + size_t(y) * rowStep, counts.data() + size_t(y) * w, w, colours, quads);
    for (const uint32_t pixel : beyondPixels)
        put(image + (pixel / w) * rowStep + (pixel % w) * 3, colour(255 + uint64_t(beyondByte[pixel])));
}

}  // namespace render
