#pragma once

#include <string>

#include "filters/HotPixelMask.h"

namespace filters {

// Saves the mask as an 8-bit grey PNG of its size: white (255) for a hot
// pixel, black otherwise. False (with `error` saying why) when it cannot be
// written.
bool saveHotPixelMask(const HotPixelMask& mask, const std::string& path, std::string& error);

// Loads a mask from an image: a pixel is hot when its grey level (or mean of
// its colours) is at least half white. False (with `error`) when the file is
// not an image or its size is not width x height.
bool loadHotPixelMask(const std::string& path, int width, int height, HotPixelMask& mask, std::string& error);

}  // namespace filters
