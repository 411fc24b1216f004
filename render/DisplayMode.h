#pragma once

#include <cstdint>
#include <string>

namespace render {

// What a frame shows of its events.
enum class DisplayMode {
    Polarity,     // one colour per polarity on the grey background (the default)
    OnOnly,       // the on events alone, in their colour
    OffOnly,      // the off events alone, in their colour
    TimeSurface,  // exp(-(t_frame - t_last) / tau) of each pixel's latest event
    Count,        // events per pixel in the frame's window
};

// The colours of the time surface and of the counts, from low to high.
enum class ColourMap {
    Polarity,  // from the background grey to the on colour (signed: off colour, grey, on colour)
    Grey,      // black to white
    Viridis,   // perceptually uniform, readable with colour-blindness
};

struct DisplaySettings {
    DisplayMode mode = DisplayMode::Polarity;
    ColourMap colourMap = ColourMap::Viridis;
    uint64_t tauUs = 30000;      // time surface: decay time constant
    bool signedSurface = false;  // time surface: off events count negative
    bool logCount = false;       // counts: logarithmic scale

    // The mode colours every pixel through the colour map.
    bool usesColourMap() const { return mode == DisplayMode::TimeSurface || mode == DisplayMode::Count; }
    bool operator==(const DisplaySettings& o) const
    {
        return mode == o.mode && colourMap == o.colourMap && tauUs == o.tauUs &&
               signedSurface == o.signedSurface && logCount == o.logCount;
    }
    bool operator!=(const DisplaySettings& o) const { return !(*this == o); }
};

// The names used on the command line and in the settings file:
// "polarity", "on", "off", "time-surface", "count"; "polarity", "grey",
// "viridis". Parsing returns false for an unknown name.
const char* displayModeName(DisplayMode mode);
bool parseDisplayMode(const std::string& name, DisplayMode& mode);
const char* colourMapName(ColourMap map);
bool parseColourMap(const std::string& name, ColourMap& map);

}  // namespace render
