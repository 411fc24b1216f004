#pragma once

#include <cstddef>
#include <cstdint>

#include "orvane/driver.h"
#include "render/DisplayMode.h"

namespace render {

// The size of an event frame: the sensor's 1280 x 720 (a live camera, a raw
// recording); recordings of other formats have frames of their own size
// (render/recordingFrameSize.h).
constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;

// Draws [first, last) in the polarity colours into a width x height image of
// 3-byte pixels (blue, green, red) whose rows are `rowStep` bytes apart. In
// order: the later event at a pixel wins. Events outside the frame are
// skipped.
void drawEvents(uint8_t* image, size_t rowStep, int width, int height, const orvane::Event2D* first,
                const orvane::Event2D* last);
// The same into a kFrameWidth x kFrameHeight image.
inline void drawEvents(uint8_t* image, size_t rowStep, const orvane::Event2D* first,
                       const orvane::Event2D* last)
{
    drawEvents(image, rowStep, kFrameWidth, kFrameHeight, first, last);
}

// The same in a mode drawn event by event: all of them (Polarity), the on
// events alone (OnOnly) or the off events alone (OffOnly). The modes drawn
// through a colour map are ModeDrawing's: nothing is drawn for them here.
void drawEvents(uint8_t* image, size_t rowStep, int width, int height, const orvane::Event2D* first,
                const orvane::Event2D* last, DisplayMode mode);
// The same into a kFrameWidth x kFrameHeight image.
inline void drawEvents(uint8_t* image, size_t rowStep, const orvane::Event2D* first,
                       const orvane::Event2D* last, DisplayMode mode)
{
    drawEvents(image, rowStep, kFrameWidth, kFrameHeight, first, last, mode);
}

}  // namespace render
