// The display modes' drawings (render::drawEvents, render::ModeDrawing)
// against plain drawings of the same modes, pixel by pixel, on random
// frames: sizes narrower and wider than the drawings' groups of pixels,
// empty frames, one event, every pixel hit, counts past 255, equal times,
// times too far apart for 32 bits, events outside the frame, several runs
// per frame and frames drawn one after the other with the same drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "render/ModeDrawing.h"
#include "render/colourMaps.h"
#include "render/drawEvents.h"
#include "render/eventColours.h"

using orvane::Event2D;
using render::ColourMap;
using render::DisplayMode;
using render::DisplaySettings;
using render::PixelColour;

namespace {

// An image of 3-byte pixels whose rows may end in `padding` bytes (an
// image cut from a larger one), then a guard row: neither may be written.
struct Image {
    int width = 0;
    int height = 0;
    size_t padding = 0;
    std::vector<uint8_t> pixels;

    Image(int w, int h, size_t pad = 0)
        : width(w), height(h), padding(pad), pixels((size_t(w) * 3 + pad) * size_t(h + 1), 0x5a)
    {
    }
    size_t rowStep() const { return size_t(width) * 3 + padding; }
    bool untouchedOutside() const
    {
        for (size_t i = 0; i < pixels.size(); ++i) {
            const bool outside = i >= rowStep() * size_t(height) || i % rowStep() >= size_t(width) * 3;
            if (outside && pixels[i] != 0x5a) return false;
        }
        return true;
    }
    PixelColour at(int x, int y) const
    {
        const uint8_t* p = pixels.data() + size_t(y) * rowStep() + size_t(x) * 3;
        return {p[0], p[1], p[2]};
    }
    void set(int x, int y, const PixelColour& c)
    {
        uint8_t* p = pixels.data() + size_t(y) * rowStep() + size_t(x) * 3;
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
    }
};

std::string show(const PixelColour& c)
{
    return std::to_string(c.blue) + "," + std::to_string(c.green) + "," + std::to_string(c.red);
}

bool same(const PixelColour& a, const PixelColour& b)
{
    return a.blue == b.blue && a.green == b.green && a.red == b.red;
}

bool inside(const Event2D& e, int w, int h)
{
    return e.x < w && e.y < h;
}

// ---- Plain drawings ---------------------------------------------------------

// Polarity, on only, off only: the background, then each event of the mode
// in order.
Image plainEventDrawing(DisplayMode mode, int w, int h, const std::vector<Event2D>& events)
{
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.set(x, y, render::kBackgroundColour);
    for (const Event2D& e : events) {
        if (!inside(e, w, h)) continue;
        const bool on = e.polarity != 0;
        if (mode == DisplayMode::OnOnly && !on) continue;
        if (mode == DisplayMode::OffOnly && on) continue;
        image.set(e.x, e.y, render::kPolarityColours[on]);
    }
    return image;
}

// Counts: each pixel's colour index from its count over the largest.
std::vector<int> plainCountIndices(const DisplaySettings& s, int w, int h, const std::vector<Event2D>& events)
{
    std::vector<uint64_t> counts(size_t(w) * size_t(h), 0);
    for (const Event2D& e : events)
        if (inside(e, w, h)) ++counts[size_t(e.y) * size_t(w) + e.x];
    const uint64_t top = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    std::vector<int> indices(counts.size());
    for (size_t i = 0; i < counts.size(); ++i) {
        double v = 0;
        if (top > 0) {
            v = s.logCount ? std::log1p(double(counts[i])) / std::log1p(double(top))
                           : double(counts[i]) / double(top);
        }
        indices[i] = int(std::lround(v * 255.0));
    }
    return indices;
}

// Time surface: each pixel's colour index from exp(-age / tau) of its latest
// event, computed exactly.
std::vector<int> plainSurfaceIndices(const DisplaySettings& s, int w, int h,
                                     const std::vector<Event2D>& events)
{
    struct Latest {
        bool any = false;
        bool on = false;
        uint64_t time = 0;
    };
    std::vector<Latest> latest(size_t(w) * size_t(h));
    uint64_t frame = 0;
    for (const Event2D& e : events) {
        if (!inside(e, w, h)) continue;
        latest[size_t(e.y) * size_t(w) + e.x] = {true, e.polarity != 0, e.timestamp};
        frame = std::max(frame, e.timestamp);
    }
    std::vector<int> indices(latest.size());
    for (size_t i = 0; i < latest.size(); ++i) {
        const double v = latest[i].any ? std::exp(-double(frame - latest[i].time) / double(s.tauUs)) : 0.0;
        if (!s.signedSurface) {
            indices[i] = int(std::lround(v * 255.0));
        } else if (!latest[i].any || latest[i].on) {
            indices[i] = 128 + int(std::lround(v * 127.0));
        } else {
            indices[i] = 128 - int(std::lround(v * 128.0));
        }
    }
    return indices;
}

// ---- Random frames ----------------------------------------------------------

struct FrameCase {
    std::string name;
    int width;
    int height;
    std::vector<std::vector<Event2D>> runs;  // added one after the other

    std::vector<Event2D> all() const
    {
        std::vector<Event2D> events;
        for (const auto& run : runs) events.insert(events.end(), run.begin(), run.end());
        return events;
    }
};

// Splits `events` into 1 to 4 runs at random places.
std::vector<std::vector<Event2D>> inRuns(const std::vector<Event2D>& events, std::mt19937_64& random)
{
    std::vector<size_t> cuts = {0, events.size()};
    const int extra = int(random() % 4);
    for (int i = 0; i < extra && !events.empty(); ++i) cuts.push_back(random() % (events.size() + 1));
    std::sort(cuts.begin(), cuts.end());
    std::vector<std::vector<Event2D>> runs;
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        runs.emplace_back(events.begin() + ptrdiff_t(cuts[i]), events.begin() + ptrdiff_t(cuts[i + 1]));
    return runs;
}

// Events at random pixels (a few outside the frame) with times rising from
// `start` by random steps of up to `maxStep` us.
std::vector<Event2D> randomEvents(std::mt19937_64& random, int w, int h, size_t n, uint64_t start,
                                  uint64_t maxStep)
{
    std::vector<Event2D> events;
    uint64_t t = start;
    for (size_t i = 0; i < n; ++i) {
        t += maxStep == 0 ? 0 : random() % (maxStep + 1);
        const bool outside = random() % 50 == 0;
        const uint16_t x = uint16_t(outside ? w + int(random() % 3) : int(random() % uint64_t(w)));
        const uint16_t y = uint16_t(random() % uint64_t(h + (outside ? 2 : 0)));
        events.emplace_back(x, y, uint8_t(random() % 2), t);
    }
    return events;
}

std::vector<FrameCase> frameCases()
{
    std::mt19937_64 random(20261214);
    std::vector<FrameCase> cases;
    const auto add = [&](const std::string& name, int w, int h, const std::vector<Event2D>& events) {
        cases.push_back({name, w, h, inRuns(events, random)});
    };
    // Sizes below, at and above the drawings' groups of 8 and 16 pixels.
    const int sizes[][2] = {{1, 1}, {7, 3}, {17, 5}, {40, 9}, {346, 260}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        const std::string at = " " + std::to_string(w) + "x" + std::to_string(h);
        add("empty" + at, w, h, {});
        add("outside only" + at, w, h, {Event2D(uint16_t(w), 0, 1, 5), Event2D(0, uint16_t(h), 0, 9)});
        add("one event" + at, w, h, {Event2D(uint16_t(w - 1), uint16_t(h - 1), 1, 123456)});
        for (int i = 0; i < 3; ++i) {
            const size_t n = size_t(w) * size_t(h) * (1 + random() % 3) / 2 + 1;
            add("sparse" + at, w, h, randomEvents(random, w, h, n / 3 + 1, random() % 100000, 40));
            add("dense" + at, w, h, randomEvents(random, w, h, n * 4, random() % 100000, 3));
        }
        add("equal times" + at, w, h, randomEvents(random, w, h, size_t(w) * size_t(h), 777, 0));
        // Every pixel, in random order, then some again.
        std::vector<Event2D> every;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                every.emplace_back(uint16_t(x), uint16_t(y), uint8_t(random() % 2), 0);
        std::shuffle(every.begin(), every.end(), random);
        for (size_t i = 0; i < every.size(); ++i) every[i].timestamp = 1000 + i;
        const auto again = randomEvents(random, w, h, every.size() / 4, 1000 + every.size(), 2);
        every.insert(every.end(), again.begin(), again.end());
        add("every pixel" + at, w, h, every);
        // Counts past 255 at a few pixels (1,000 at one), among counts of 1
        // to 10 elsewhere.
        std::vector<Event2D> piled = randomEvents(random, w, h, size_t(w) * size_t(h) * 3, 50, 1);
        const int piles[][2] = {{0, 0}, {w - 1, h - 1}, {w / 2, h / 2}};
        const int pileSizes[] = {256, 300, 1000};
        for (int p = 0; p < 3; ++p) {
            for (int i = 0; i < pileSizes[p]; ++i) {
                const size_t at = random() % (piled.size() + 1);
                const uint64_t t = piled.empty() ? 50 : piled[std::min(at, piled.size() - 1)].timestamp;
                piled.insert(piled.begin() + ptrdiff_t(at),
                             Event2D(uint16_t(piles[p][0]), uint16_t(piles[p][1]), uint8_t(i % 2), t));
            }
        }
        add("counts past 255" + at, w, h, piled);
        // Times more than 2^31 us apart: an hour later, an hour earlier.
        std::vector<Event2D> far = randomEvents(random, w, h, size_t(w) * size_t(h), uint64_t(5) << 33, 100);
        far.emplace_back(0, 0, 1, far.back().timestamp + 3'600'000'000ull);
        add("an hour later" + at, w, h, far);
        std::vector<Event2D> early =
            randomEvents(random, w, h, size_t(w) * size_t(h), uint64_t(5) << 33, 100);
        early.insert(early.begin() + ptrdiff_t(early.size() / 2),
                     Event2D(uint16_t(w - 1), 0, 0, early.front().timestamp - 3'600'000'000ull));
        add("an hour earlier" + at, w, h, early);
        // The same last: every event before it changes how it is kept.
        std::vector<Event2D> earlyLast =
            randomEvents(random, w, h, size_t(w) * size_t(h), uint64_t(5) << 33, 1);
        earlyLast.emplace_back(0, uint16_t(h - 1), 1, earlyLast.front().timestamp - 3'600'000'000ull);
        add("an hour earlier, last" + at, w, h, earlyLast);
        // Times near 0 and near the largest 64-bit number.
        add("from time 0" + at, w, h, randomEvents(random, w, h, size_t(w) * size_t(h), 0, 5));
        add("near the largest time" + at, w, h,
            randomEvents(random, w, h, size_t(w) * size_t(h), UINT64_MAX - 10 * uint64_t(w) * uint64_t(h),
                         5));
        // A long span over few events (ages too many to table).
        add("long span" + at, w, h, randomEvents(random, w, h, 5, 1000, 200000));
    }
    // The sensor's size once, at the street mix's density.
    add("1280x720 street", 1280, 720, randomEvents(random, 1280, 720, 330000, 1'000'000, 1));
    return cases;
}

std::vector<DisplaySettings> settingsToTry()
{
    std::vector<DisplaySettings> all;
    for (const ColourMap map : {ColourMap::Polarity, ColourMap::Grey, ColourMap::Viridis}) {
        for (const bool log : {false, true}) {
            DisplaySettings s;
            s.mode = DisplayMode::Count;
            s.colourMap = map;
            s.logCount = log;
            all.push_back(s);
        }
        for (const bool signedSurface : {false, true}) {
            for (const uint64_t tau : {1ull, 30000ull, 10'000'000ull}) {
                DisplaySettings s;
                s.mode = DisplayMode::TimeSurface;
                s.colourMap = map;
                s.signedSurface = signedSurface;
                s.tauUs = tau;
                all.push_back(s);
            }
        }
    }
    return all;
}

std::string describe(const DisplaySettings& s)
{
    std::string d = std::string(render::displayModeName(s.mode)) + " " + render::colourMapName(s.colourMap);
    if (s.mode == DisplayMode::Count) return d + (s.logCount ? " log" : " linear");
    return d + (s.signedSurface ? " signed" : " unsigned") + " tau " + std::to_string(s.tauUs);
}

// Whether every pixel of `drawn` is table[index +- tolerance] for its
// index; reports the first that is not. The guard row stays untouched.
::testing::AssertionResult matchesIndices(const Image& drawn, const std::vector<int>& indices,
                                          const render::ColourTable& table, int tolerance)
{
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const int index = indices[size_t(y) * size_t(drawn.width) + size_t(x)];
            const PixelColour c = drawn.at(x, y);
            bool ok = false;
            for (int i = std::max(0, index - tolerance); i <= std::min(255, index + tolerance); ++i)
                ok = ok || same(c, table[size_t(i)]);
            if (!ok) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << show(c) << ", expected index " << index
                       << ": " << show(table[size_t(index)]);
            }
        }
    }
    if (!drawn.untouchedOutside()) return ::testing::AssertionFailure() << "written outside the frame";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(DisplayModesAgainstPlainDrawing, EventModesMatchExactly)
{
    for (const FrameCase& f : frameCases()) {
        SCOPED_TRACE(f.name);
        const std::vector<Event2D> events = f.all();
        for (const DisplayMode mode : {DisplayMode::Polarity, DisplayMode::OnOnly, DisplayMode::OffOnly}) {
            SCOPED_TRACE(render::displayModeName(mode));
            const Image expected = plainEventDrawing(mode, f.width, f.height, events);
            Image drawn = plainEventDrawing(mode, f.width, f.height, {});
            for (const auto& run : f.runs)
                render::drawEvents(drawn.pixels.data(), drawn.rowStep(), f.width, f.height, run.data(),
                                   run.data() + run.size(), mode);
            ASSERT_TRUE(drawn.pixels == expected.pixels);
        }
    }
}

// The counts exactly; the time surface within one colour of the exact
// exp(-age / tau): it takes the colour of the age rounded to 1/256 tau, which
// moves v by at most 1/512 and so its index (v x 255, or x 127 and x 128
// signed) by at most one.
TEST(DisplayModesAgainstPlainDrawing, ColourMappedModesMatchFrameAfterFrame)
{
    const std::vector<FrameCase> cases = frameCases();
    // One drawing for all frames and settings, as the canvas and the
    // renderer keep one: each frame starts from the last one's memory, and
    // nothing kept for one setting may show in the next.
    render::ModeDrawing drawing;
    for (const DisplaySettings& s : settingsToTry()) {
        SCOPED_TRACE(describe(s));
        drawing.setSettings(s);
        for (const FrameCase& f : cases) {
            SCOPED_TRACE(f.name);
            drawing.setSize(f.width, f.height);
            drawing.clear();
            for (const auto& run : f.runs) drawing.add(run.data(), run.data() + run.size());
            const std::vector<Event2D> events = f.all();
            // Rows one after the other, and rows with padding after them.
            Image drawn(f.width, f.height);
            drawing.draw(drawn.pixels.data(), drawn.rowStep());
            Image padded(f.width, f.height, 7);
            drawing.draw(padded.pixels.data(), padded.rowStep());
            for (int y = 0; y < f.height; ++y)
                for (int x = 0; x < f.width; ++x)
                    ASSERT_TRUE(same(padded.at(x, y), drawn.at(x, y)))
                        << "padded rows, pixel " << x << ", " << y;
            ASSERT_TRUE(padded.untouchedOutside());
            if (s.mode == DisplayMode::Count) {
                uint64_t top = 0;
                std::vector<uint64_t> counts(size_t(f.width) * size_t(f.height), 0);
                for (const Event2D& e : events)
                    if (inside(e, f.width, f.height))
                        top = std::max(top, ++counts[size_t(e.y) * size_t(f.width) + e.x]);
                EXPECT_EQ(drawing.largestCount(), top);
                ASSERT_TRUE(matchesIndices(drawn, plainCountIndices(s, f.width, f.height, events),
                                           render::colourTable(s.colourMap, false), 0));
            } else {
                ASSERT_TRUE(matchesIndices(drawn, plainSurfaceIndices(s, f.width, f.height, events),
                                           render::colourTable(s.colourMap, s.signedSurface), 1));
            }
        }
    }
}
