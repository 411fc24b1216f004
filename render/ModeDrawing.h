#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "orvane/driver.h"
#include "render/DisplayMode.h"
#include "render/drawEvents.h"
#include "render/eventColours.h"

namespace render {

// One frame in a mode that colours every pixel through a colour map (time
// surface, event count): the runs of events added since clear() are
// gathered per pixel, and draw() paints the whole width x height image from
// them (kFrameWidth x kFrameHeight until setSize() says otherwise: a
// recording of another size).
//
// Time surface: each pixel that had an event shows v = exp(-(t_frame -
// t_last) / tau), t_last the time of its latest event and t_frame the
// latest time among the frame's events; signed, v is negative for an off
// latest event. Pixels without an event show 0.
// Count: each pixel shows its number of events over the frame's largest
// (c / max, or log(1 + c) / log(1 + max) on the logarithmic scale).
//
// The time surface takes the colour of the age rounded to 1/256 tau, at
// most one colour index from that of exp() computed exactly.
//
// The cost follows the events more than the pixels: the time surface keeps
// the frame's events in 8 bytes each and draws them in order over the
// colour of 0 (the last drawn at a pixel is its latest), through a table of
// the colours of the frame's ages. The counts go into one byte per pixel (a
// table that stays in cache; the rare counts past 255 into a table of their
// own), and draw() colours that table through the colours of the frame's
// counts, several pixels per look-up. The memory is reused from frame to
// frame: no allocation per frame once the largest frame has been seen.
// Not thread-safe.
class ModeDrawing {
public:
    void setSettings(const DisplaySettings& settings);
    const DisplaySettings& settings() const { return current; }
    // The frame's size; a new size starts a frame without events.
    void setSize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // Starts a new frame without events.
    void clear();
    // Adds a run of events, in time order; those outside the frame are skipped.
    void add(const orvane::Event2D* first, const orvane::Event2D* last);
    // Paints every pixel of a width() x height() 3-byte (blue, green, red)
    // image whose rows are rowStep bytes apart.
    void draw(uint8_t* image, size_t rowStep) const;

    // The value at the top of the colour bar: the largest count of the
    // frame (0 without events), 1 for the time surface.
    uint64_t largestCount() const;
    // The frame's time (latest event added), 0 without events.
    uint64_t frameTime() const { return latest; }

private:
    void drawTimeSurface(uint8_t* image, size_t rowStep) const;
    void drawCounts(uint8_t* image, size_t rowStep) const;
    // Paints rows [fromRow, toRow) of the image in one colour.
    void fill(uint8_t* image, size_t rowStep, const PixelColour& colour, int fromRow, int toRow) const;
    // Counts one more event at a pixel whose byte count is full (255).
    void countBeyondByte(size_t pixel);
    // Time surface: adds [first, last) to the frame's events in full.
    void addWide(const orvane::Event2D* first, const orvane::Event2D* last);
    // Time surface: the frame's stamps so far as events in full, from now on
    // the frame's events are kept in full.
    void widen();

    DisplaySettings current;
    int width_ = kFrameWidth;
    int height_ = kFrameHeight;
    // Time surface: the frame's events inside it, in order, as stamps: the
    // pixel (y x width + x) and the time after `base` (within 2^31 us of it:
    // base lies 2^30 us before the frame's first event) shifted left once,
    // with the polarity (0 or 1) in the lowest bit. stamps.size() is the
    // memory: only the first stampCount are the frame's. A frame with an
    // event outside that span keeps its events in full instead (`wide`).
    struct Stamp {
        uint32_t pixel;
        uint32_t timeAndPolarity;
    };
    std::vector<Stamp> stamps;
    size_t stampCount = 0;
    uint64_t base = 0;
    uint32_t earliestStamp = 0;  // the earliest stamp's time after base
    // The frame's colours by stamp age: index 2 x age for an on stamp,
    // 2 x age + 1 for an off one (4 bytes each, the fourth unused).
    mutable std::vector<std::array<uint8_t, 4>> byAge;
    mutable uint64_t byAgeTabled = 0;  // the ages 0 to byAgeTabled - 1 are in byAge
    bool wide = false;
    std::vector<orvane::Event2D> events;
    // Counts: each pixel's count up to 255 and the largest of them (found
    // when first asked for); the counts past 255 (per pixel, the count
    // minus 255, the table made at the first of them), the pixels that have
    // one, and their largest.
    std::vector<uint8_t> counts;
    mutable uint8_t largestByte = 0;
    mutable bool largestKnown = true;
    std::vector<uint32_t> beyondByte;
    std::vector<uint32_t> beyondPixels;
    uint32_t largestBeyond = 0;
    // Colours of the time surface by age in 1/256ths of tau, for an on and
    // an off latest event.
    std::vector<PixelColour> onColours;
    std::vector<PixelColour> offColours;
    uint64_t tauFixed = 0;  // 2^32 x 256 / tau: ages in 1/256ths of tau, in 32.32 fixed point
    uint64_t latest = 0;
    bool anyEvent = false;
};

}  // namespace render
