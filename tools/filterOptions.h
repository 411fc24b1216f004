#pragma once

#include <string>

#include "filters/FilterSettings.h"
#include "orvane/driver.h"
#include "render/DisplayMode.h"

// The filter and display options of orvane-raw's render, convert and
// filter-stats:
//   --roi X,Y,W,H  --flip-x  --flip-y  --hot-pixels auto|MASK.png
//   --refractory US  --baf US[,N]
//   --mode polarity|on|off|time-surface[:TAU]|count[:log]
//   --colormap polarity|grey|viridis
struct FilterOptions {
    filters::FilterSettings filters;
    render::DisplaySettings display;
    std::string hotPixelSource;  // "auto" or a PNG file; empty: no hot-pixel mask

    // With `display`: render accepts --mode and --colormap, convert and
    // filter-stats not.
    explicit FilterOptions(bool display) : acceptsDisplay(display) {}
    bool acceptsDisplay;
};

// Reads the option at argv[i] (with its value): the number of arguments
// taken (1 or 2), 0 when argv[i] is none of these options, -1 for a bad
// value.
int parseFilterOption(int argc, char** argv, int i, FilterOptions& options);

// Loads or learns the hot-pixel mask the options name ("auto": from the
// first second of the recording), if any, at the size of the recording's
// frames (render::recordingFrameSize), the filters' size. False with `error`
// when it cannot.
bool prepareHotPixels(FilterOptions& options, orvane::DvsFileReader& reader, std::string& error);
