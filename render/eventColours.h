#pragma once

#include <cstdint>

// The colours of an event frame, in pixel byte order (blue, green, red): a
// grey background and one colour per polarity. The viewer's canvas and the
// frame renderer both draw with these, so a rendered frame is the picture
// the viewer shows.
namespace render {

struct PixelColour {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};

inline constexpr PixelColour kBackgroundColour = {0x70, 0x70, 0x70};
// Indexed by (polarity != 0): off events, then on events.
inline constexpr PixelColour kPolarityColours[2] = {{0x40, 0x3D, 0x33}, {0xBF, 0xBC, 0xB4}};

}  // namespace render
