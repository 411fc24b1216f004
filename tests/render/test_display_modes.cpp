// The display modes on small frames: which colour each pixel gets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/ModeDrawing.h"
#include "render/colourMaps.h"
#include "render/drawEvents.h"
#include "render/eventColours.h"

using orvane::Event2D;
using render::ColourMap;
using render::DisplayMode;
using render::PixelColour;

namespace {

// Bytes in one row of a full-size frame: three per pixel, with no padding.
constexpr size_t kRowStep = size_t(render::kFrameWidth) * 3;

struct Frame {
    // The fill value 0x70 marks bytes that no drawing has touched.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kRowStep * render::kFrameHeight, 0x70);

    PixelColour at(int x, int y) const
    {
        // Returns the three bytes of pixel (x, y) in the order of PixelColour's fields.
        const uint8_t* p = pixels.data() + size_t(y) * kRowStep + size_t(x) * 3;
        return {p[0], p[1], p[2]};
    }
};

bool same(const PixelColour& a, const PixelColour& b)
{
    return a.blue == b.blue && a.green == b.green && a.red == b.red;
}

std::string show(const PixelColour& c)
{
    return std::to_string(c.blue) + "," + std::to_string(c.green) + "," + std::to_string(c.red);
}

// Compares the colours as strings so that a failure prints all three channels.
#define EXPECT_COLOUR(actual, expected) EXPECT_EQ(show(actual), show(expected))

// Uses a new ModeDrawing for each call and applies the settings before any events are added.
Frame drawMode(const render::DisplaySettings& settings, const std::vector<Event2D>& events)
{
    render::ModeDrawing drawing;
    drawing.setSettings(settings);
    drawing.add(events.data(), events.data() + events.size());
    Frame f;
    drawing.draw(f.pixels.data(), kRowStep);
    return f;
}

}  // namespace

TEST(DisplayModes, OnAndOffOnlyDrawOnePolarity)
{
    // Pixel (3, 1) gets an on event at time 12 and then an off event at time 13, so each mode
    // shows which of the two it keeps.
    const std::vector<Event2D> events = {{1, 1, 1, 10}, {2, 1, 0, 11}, {3, 1, 1, 12}, {3, 1, 0, 13}};
    struct Case {
        DisplayMode mode;
        bool drawn[3];  // pixels (1, 1), (2, 1), (3, 1)
        PixelColour third;
    };
    const PixelColour on = render::kPolarityColours[1], off = render::kPolarityColours[0];
    const PixelColour grey = render::kBackgroundColour;
    const std::vector<Case> cases = {
        {DisplayMode::Polarity, {true, true, true}, off},  // the later event wins
        {DisplayMode::OnOnly, {true, false, true}, on},
        {DisplayMode::OffOnly, {false, true, true}, off},
        {DisplayMode::TimeSurface, {false, false, false}, grey},  // ModeDrawing's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(render::displayModeName(c.mode));
        Frame f;
        // drawEvents paints the background over the whole frame and then the events of the chosen
        // mode.
        render::drawEvents(f.pixels.data(), kRowStep, events.data(), events.data() + events.size(), c.mode);
        EXPECT_EQ(!same(f.at(1, 1), grey), c.drawn[0]);
        EXPECT_EQ(!same(f.at(2, 1), grey), c.drawn[1]);
        EXPECT_EQ(!same(f.at(3, 1), grey), c.drawn[2]);
        EXPECT_COLOUR(f.at(3, 1), c.third);
        // A pixel with no events must be background, not the 0x70 fill.
        EXPECT_COLOUR(f.at(0, 0), grey);
    }
}

TEST(DisplayModes, TimeSurfaceDecaysWithAgeOverTau)
{
    render::DisplaySettings s;
    s.mode = DisplayMode::TimeSurface;
    s.colourMap = ColourMap::Grey;
    s.tauUs = 1000;
    // The frame's time is its latest event's: 5,000.
    const std::vector<Event2D> events = {
        {0, 0, 1, 4000},       // age tau: exp(-1)
        {1, 0, 1, 1000},       // age 4 tau: exp(-4)
        {2, 0, 0, 3000},       // the latest event of (2, 0) is the one at 5,000
        {2, 0, 1, 5000},       // age 0
        {1279, 719, 1, 4500},  // the corner, age tau / 2
        {1280, 0, 1, 4999},    // outside: skipped
    };
    const Frame f = drawMode(s, events);
    const auto grey = [](double v) {
        // Maps v in [0, 1] to a grey byte; for example, exp(-1) ≈ 0.368 gives lround(93.8) = 94.
        const uint8_t g = uint8_t(std::lround(v * 255.0));
        return PixelColour{g, g, g};
    };
    EXPECT_COLOUR(f.at(0, 0), grey(std::exp(-1.0)));
    EXPECT_COLOUR(f.at(1, 0), grey(std::exp(-4.0)));
    // Only the latest event at a pixel sets its age; the one at 3,000 is ignored.
    EXPECT_COLOUR(f.at(2, 0), grey(1.0));
    EXPECT_COLOUR(f.at(1279, 719), grey(std::exp(-0.5)));
    EXPECT_COLOUR(f.at(3, 0), grey(0.0));  // no event
    // x 1280 is one past the last column of a 1280-wide frame.
    EXPECT_COLOUR(f.at(1279, 0), grey(0.0));
}

TEST(DisplayModes, SignedTimeSurfacePutsOffBelowTheMiddle)
{
    render::DisplaySettings s;
    s.mode = DisplayMode::TimeSurface;
    s.signedSurface = true;
    s.colourMap = ColourMap::Polarity;
    const std::vector<Event2D> events = {{0, 0, 1, 100}, {1, 0, 0, 100}};
    // Signed, age 0 puts an on event at the top of the map and an off event at the bottom.
    const Frame f = drawMode(s, events);
    // Age 0: the ends of the polarity map; no event: the background grey.
    EXPECT_COLOUR(f.at(0, 0), render::kPolarityColours[1]);
    EXPECT_COLOUR(f.at(1, 0), render::kPolarityColours[0]);
    EXPECT_COLOUR(f.at(2, 0), render::kBackgroundColour);
}

TEST(DisplayModes, CountsOnLinearAndLogarithmicScales)
{
    std::vector<Event2D> events;
    // Three events at (0, 0) and one at (1, 0), so the largest count is 3; polarity does not
    // matter for counts.
    for (int i = 0; i < 3; ++i) events.emplace_back(0, 0, 1, uint64_t(i));
    events.emplace_back(1, 0, 0, 5);
    struct Case {
        bool log;
        uint8_t one;  // grey of the pixel with 1 event; the one with 3 is white
    };
    // Linear: 1/3 of 255; logarithmic: log(2) / log(4) = 1/2 of 255.
    for (const Case& c : {Case{false, 85}, Case{true, 128}}) {
        SCOPED_TRACE(c.log);
        render::DisplaySettings s;
        s.mode = DisplayMode::Count;
        s.colourMap = ColourMap::Grey;
        s.logCount = c.log;
        const Frame f = drawMode(s, events);
        EXPECT_COLOUR(f.at(0, 0), (PixelColour{255, 255, 255}));
        EXPECT_COLOUR(f.at(1, 0), (PixelColour{c.one, c.one, c.one}));
        // A count of 0 takes index 0 of the grey map: black.
        EXPECT_COLOUR(f.at(2, 0), (PixelColour{0, 0, 0}));
    }
}

TEST(DisplayModes, ClearStartsAnEmptyFrame)
{
    render::ModeDrawing drawing;
    render::DisplaySettings s;
    s.mode = DisplayMode::Count;
    drawing.setSettings(s);
    const std::vector<Event2D> events = {{4, 4, 1, 7}, {4, 4, 1, 8}};
    drawing.add(events.data(), events.data() + 2);
    // largestCount is the highest count at any one pixel, and frameTime is the latest timestamp
    // added.
    EXPECT_EQ(drawing.largestCount(), 2u);
    EXPECT_EQ(drawing.frameTime(), 8u);
    drawing.clear();
    EXPECT_EQ(drawing.largestCount(), 0u);
    Frame f;
    drawing.draw(f.pixels.data(), kRowStep);
    // The colour map was left at its default, which this expects to be Viridis; after clear every
    // count is 0, so every pixel takes index 0.
    EXPECT_COLOUR(f.at(4, 4), render::colourTable(ColourMap::Viridis, false)[0]);
}

TEST(DisplayModes, ColourMappedModesTakeTheFramesOwnSize)
{
    // A 346 x 260 frame (a recording of another format), in a buffer of
    // exactly that size followed by a guard row that must stay untouched.
    constexpr int kW = 346, kH = 260;
    // With no padding, a write past the right edge would land at the start of the next row.
    constexpr size_t kStep = size_t(kW) * 3;
    const std::vector<Event2D> events = {
        {0, 0, 1, 100},       // the top-left corner
        {345, 259, 1, 100},   // the bottom-right corner
        {345, 259, 1, 100},   // twice: the largest count
        {346, 0, 1, 100},     // beyond the right edge: skipped, not wrapped to the next row
        {0, 260, 1, 100},     // below the bottom edge: skipped
        {1279, 719, 1, 100},  // a 1280 x 720 frame's corner: skipped
    };
    for (const DisplayMode mode : {DisplayMode::TimeSurface, DisplayMode::Count}) {
        SCOPED_TRACE(render::displayModeName(mode));
        render::DisplaySettings s;
        s.mode = mode;
        s.colourMap = ColourMap::Grey;
        render::ModeDrawing drawing;
        drawing.setSettings(s);
        drawing.setSize(kW, kH);
        EXPECT_EQ(drawing.width(), kW);
        EXPECT_EQ(drawing.height(), kH);
        drawing.add(events.data(), events.data() + events.size());
        EXPECT_EQ(drawing.largestCount(), mode == DisplayMode::Count ? 2u : 1u);
        // One extra guard row after the kH rows of the frame.
        std::vector<uint8_t> pixels(kStep * (kH + 1), 0x70);
        drawing.draw(pixels.data(), kStep);
        const auto at = [&](int x, int y) {
            const uint8_t* p = pixels.data() + size_t(y) * kStep + size_t(x) * 3;
            return PixelColour{p[0], p[1], p[2]};
        };
        const PixelColour white{255, 255, 255}, black{0, 0, 0};
        EXPECT_COLOUR(at(345, 259), white);
        // Time surface: age 0, white; count: 1 of 2 events.
        EXPECT_COLOUR(at(0, 0), mode == DisplayMode::Count ? (PixelColour{128, 128, 128}) : white);
        EXPECT_COLOUR(at(0, 1), black);  // where (346, 0) would land if it wrapped
        EXPECT_COLOUR(at(345, 0), black);
        EXPECT_COLOUR(at(1, 1), black);
        // Nothing painted past the frame.
        for (size_t i = kStep * kH; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], 0x70) << i;
    }
}

TEST(DisplayModes, ANewSizeStartsAnEmptyFrameAndPolarityModesClipToIt)
{
    render::DisplaySettings s;
    s.mode = DisplayMode::Count;
    s.colourMap = ColourMap::Grey;
    render::ModeDrawing drawing;
    drawing.setSettings(s);
    const std::vector<Event2D> before = {{4, 4, 1, 7}, {800, 600, 1, 8}};
    drawing.add(before.data(), before.data() + before.size());
    EXPECT_EQ(drawing.largestCount(), 1u);
    drawing.setSize(20, 10);
    // setSize drops the counts, but as the next check shows it keeps the settings.
    EXPECT_EQ(drawing.largestCount(), 0u);
    EXPECT_EQ(drawing.settings().mode, DisplayMode::Count);
    std::vector<uint8_t> small(20 * 3 * 10, 0x70);
    drawing.draw(small.data(), 20 * 3);
    // The event at (800, 600) from before the resize is gone, and a count of 0 is black in the
    // grey map.
    for (const uint8_t v : small) ASSERT_EQ(v, 0);  // every pixel: a count of 0

    // The on-only mode into a 20 x 10 image: events beyond it are skipped.
    const std::vector<Event2D> ons = {{19, 9, 1, 1}, {20, 0, 1, 2}, {0, 10, 1, 3}};
    std::vector<uint8_t> image(20 * 3 * 11, 0x70);
    // This overload takes the image's width and height and skips any event outside them.
    render::drawEvents(image.data(), 20 * 3, 20, 10, ons.data(), ons.data() + ons.size(),
                       DisplayMode::OnOnly);
    // Byte offset of pixel (19, 9): 9 rows of 60 bytes plus 19 × 3 = 597.
    const uint8_t* corner = image.data() + 9 * 60 + 19 * 3;
    EXPECT_COLOUR((PixelColour{corner[0], corner[1], corner[2]}), render::kPolarityColours[1]);
    EXPECT_EQ(image[60], 0x70);  // (0, 1): (20, 0) did not wrap
    // From byte 600 on is the guard row, where the event at (0, 10) would have landed.
    for (size_t i = 60 * 10; i < image.size(); ++i) ASSERT_EQ(image[i], 0x70) << i;
}

TEST(ColourMaps, ViridisRunsFromDarkPurpleToYellowGettingLighter)
{
    const render::ColourTable& t = render::colourTable(ColourMap::Viridis, false);
    // The published ends: (68, 1, 84) and (253, 231, 37) as red, green, blue.
    EXPECT_NEAR(t[0].red, 68, 4);
    EXPECT_NEAR(t[0].green, 1, 4);
    EXPECT_NEAR(t[0].blue, 84, 4);
    EXPECT_NEAR(t[255].red, 253, 4);
    EXPECT_NEAR(t[255].green, 231, 4);
    EXPECT_NEAR(t[255].blue, 37, 4);
    // Lightness rises all along (luma in steps of 8).
    double previous = -1;
    // Samples every 8th entry, 0 to 248, using luma weights 0.299, 0.587 and 0.114.
    for (size_t i = 0; i < 256; i += 8) {
        const double luma = 0.299 * t[i].red + 0.587 * t[i].green + 0.114 * t[i].blue;
        EXPECT_GT(luma, previous) << i;
        previous = luma;
    }
}

TEST(ColourMaps, NamesRoundTrip)
{
    for (DisplayMode m : {DisplayMode::Polarity, DisplayMode::OnOnly, DisplayMode::OffOnly,
                          DisplayMode::TimeSurface, DisplayMode::Count}) {
        DisplayMode parsed = DisplayMode::Polarity;
        EXPECT_TRUE(render::parseDisplayMode(render::displayModeName(m), parsed));
        EXPECT_EQ(parsed, m);
    }
    for (ColourMap c : {ColourMap::Polarity, ColourMap::Grey, ColourMap::Viridis}) {
        ColourMap parsed = ColourMap::Polarity;
        EXPECT_TRUE(render::parseColourMap(render::colourMapName(c), parsed));
        EXPECT_EQ(parsed, c);
    }
    DisplayMode m = DisplayMode::Count;
    // A name that fails to parse must leave the output variable as it was.
    EXPECT_FALSE(render::parseDisplayMode("surface", m));
    EXPECT_EQ(m, DisplayMode::Count);
    ColourMap c = ColourMap::Grey;
    EXPECT_FALSE(render::parseColourMap("jet", c));
    EXPECT_EQ(c, ColourMap::Grey);
}
