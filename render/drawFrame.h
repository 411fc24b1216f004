#pragma once

#include <cstddef>
#include <cstdint>

#include "orvane/driver.h"
#include "render/DisplayMode.h"
#include "render/ModeDrawing.h"

namespace render {

// Draws one whole frame of [first, last) (events in time order) into a
// width x height 3-byte (blue, green, red) image whose rows are rowStep bytes
// apart: the background, then the events in the display settings' mode,
// either event by event (polarity, on, off) or every pixel through the
// colour map (time surface, count) with `modes`, whose per-pixel memory is
// reused from frame to frame. Events outside the frame are skipped.
void drawFrame(uint8_t* image, size_t rowStep, int width, int height, const orvane::Event2D* first,
               const orvane::Event2D* last, const DisplaySettings& display, ModeDrawing& modes);

}  // namespace render
