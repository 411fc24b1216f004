#pragma once

#include <array>

#include "render/DisplayMode.h"
#include "render/eventColours.h"

namespace render {

// 256 colours of a map from its low end (0) to its high end (255). A signed
// table puts zero in the middle (128): the negative values below, the
// positive ones above; it differs from the unsigned one only for the
// polarity map (off colour, grey, on colour instead of grey to on colour).
using ColourTable = std::array<PixelColour, 256>;
const ColourTable& colourTable(ColourMap map, bool signedValues);

}  // namespace render
