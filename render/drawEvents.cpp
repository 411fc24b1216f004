#include "render/drawEvents.h"

#include <cstdint>

#include "filters/prefetch.h"
#include "render/eventColours.h"

namespace render {

namespace {

// Frames larger than the cache: the events are asked for 2 KB ahead, the
// pixels a few events before they are drawn (a prefetch never faults, even
// for an event outside the frame).
constexpr size_t kEventsAhead = 128;
constexpr ptrdiff_t kPixelsAhead = 32;

// Asks for the events ahead of `e` and for the pixel of the one
// kPixelsAhead after it.
inline void askAhead(uint8_t* image, size_t rowStep, const orvane::Event2D* e, const orvane::Event2D* last)
{
    filters::prefetchAddress(reinterpret_cast<uintptr_t>(e) + kEventsAhead * sizeof(orvane::Event2D));
    if (last - e > kPixelsAhead) {
        const orvane::Event2D& a = e[kPixelsAhead];
        filters::prefetchAddress(reinterpret_cast<uintptr_t>(image) + a.y * rowStep + a.x * 3u);
    }
}

}  // namespace

void drawEvents(uint8_t* image, size_t rowStep, int width, int height, const orvane::Event2D* first,
                const orvane::Event2D* last)
{
    // Indexed by (polarity != 0): a data-dependent load instead of a branch,
    // since polarities in real streams are close to random.
    for (const orvane::Event2D* e = first; e != last; ++e) {
        askAhead(image, rowStep, e, last);
        const unsigned x = e->x;
        const unsigned y = e->y;
        if (x >= unsigned(width) || y >= unsigned(height)) continue;
        const PixelColour& c = kPolarityColours[e->polarity != 0];
        uint8_t* p = image + y * rowStep + x * 3;
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
    }
}

void drawEvents(uint8_t* image, size_t rowStep, int width, int height, const orvane::Event2D* first,
                const orvane::Event2D* last, DisplayMode mode)
{
    if (mode == DisplayMode::Polarity) {
        drawEvents(image, rowStep, width, height, first, last);
        return;
    }
    if (mode != DisplayMode::OnOnly && mode != DisplayMode::OffOnly) return;
    // The events of the other polarity are drawn into a scratch pixel: a
    // choice of address instead of a branch, which polarities close to
    // random would mispredict every other event.
    const bool on = mode == DisplayMode::OnOnly;
    const PixelColour& c = kPolarityColours[on];
    uint8_t scratch[3];
    for (const orvane::Event2D* e = first; e != last; ++e) {
        askAhead(image, rowStep, e, last);
        const unsigned x = e->x;
        const unsigned y = e->y;
        if (x >= unsigned(width) || y >= unsigned(height)) continue;
        // The address chosen by a mask (a conditional expression here
        // compiles to a branch).
        const uintptr_t drawn = uintptr_t(0) - uintptr_t((e->polarity != 0) == on);
        uint8_t* p =
            reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(image + y * rowStep + x * 3) & drawn) |
                                       (reinterpret_cast<uintptr_t>(scratch) & ~drawn));
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
    }
}

}  // namespace render
