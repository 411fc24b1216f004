#include "render/drawFrame.h"

#include <cstring>

#include "render/drawEvents.h"
#include "render/eventColours.h"

namespace render {

void drawFrame(uint8_t* image, size_t rowStep, int width, int height, const orvane::Event2D* first,
               const orvane::Event2D* last, const DisplaySettings& display, ModeDrawing& modes)
{
    if (display.usesColourMap()) {
        // Every pixel is painted: no background first.
        modes.setSize(width, height);
        if (modes.settings() != display) modes.setSettings(display);
        modes.clear();
        modes.add(first, last);
        modes.draw(image, rowStep);
        return;
    }
    // The first row pixel by pixel, the others copied from it.
    uint8_t* px = image;
    for (int x = 0; x < width; ++x, px += 3) {
        px[0] = kBackgroundColour.blue;
        px[1] = kBackgroundColour.green;
        px[2] = kBackgroundColour.red;
    }
    for (int y = 1; y < height; ++y) std::memcpy(image + size_t(y) * rowStep, image, size_t(width) * 3);
    drawEvents(image, rowStep, width, height, first, last, display.mode);
}

}  // namespace render
