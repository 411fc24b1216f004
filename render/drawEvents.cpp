#include "render/drawEvents.h"

#include "render/eventColours.h"

namespace render {

void drawEvents(uint8_t* image, size_t rowStep, int width, int height, const orvane::Event2D* first,
                const orvane::Event2D* last)
{
    // Indexed by (polarity != 0): a data-dependent load instead of a branch,
    // since polarities in real streams are close to random.
    for (const orvane::Event2D* e = first; e != last; ++e) {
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
    const bool on = mode == DisplayMode::OnOnly;
    const PixelColour& c = kPolarityColours[on];
    for (const orvane::Event2D* e = first; e != last; ++e) {
        const unsigned x = e->x;
        const unsigned y = e->y;
        if ((e->polarity != 0) != on || x >= unsigned(width) || y >= unsigned(height)) continue;
        uint8_t* p = image + y * rowStep + x * 3;
        p[0] = c.blue;
        p[1] = c.green;
        p[2] = c.red;
    }
}

}  // namespace render
