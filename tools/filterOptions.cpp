/*
 * Turns the shared filter and display options into FilterSettings and DisplaySettings and, once a
 * recording is open, fills in the hot-pixel mask they name. parseFilterOption reads one option per
 * call and returns how many arguments it took, so each command's own parse loop can step past them
 * and handle its other options itself. prepareHotPixels has to run after parsing, because it reads
 * hotPixelSource, and it sizes the mask to recordingFrameSize so that the mask and the filters
 * agree.
 */
#include "filterOptions.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "filters/HotPixelLearner.h"
#include "filters/hotPixelMaskFile.h"
#include "render/recordingFrameSize.h"

namespace {

// Comma-separated unsigned numbers, each at most `limit`.
bool parseNumbers(const std::string& text, std::vector<uint64_t>& out, uint64_t limit)
{
    out.clear();
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        // Each part must be digits only and at most 15 of them, so strtoull cannot overflow before
        // the limit check. Empty parts, as in "1,,2", fail.
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos || part.size() > 15)
            return false;
        const uint64_t v = std::strtoull(part.c_str(), nullptr, 10);
        if (v > limit) return false;
        out.push_back(v);
    }
    // getline yields no empty part after a trailing comma, so "1,2," would pass the loop. This
    // rejects it, and it also rejects an empty text, which yields no parts at all.
    return !text.empty() && text.back() != ',';
}

bool parseMode(const std::string& text, render::DisplaySettings& display)
{
    const size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    if (!render::parseDisplayMode(name, display.mode)) return false;
    if (colon == std::string::npos) return true;
    const std::string arg = text.substr(colon + 1);
    // "count" alone leaves logCount as it was, "count:log" sets it, and any other argument makes
    // parsing fail.
    if (display.mode == render::DisplayMode::Count) {
        display.logCount = arg == "log";
        return display.logCount;
    }
    // Only time-surface takes a number, and exactly one nonzero one: "time-surface:5000" sets
    // tauUs to 5000, while ":0", ":1,2" or "polarity:5" fail.
    std::vector<uint64_t> tau;
    if (display.mode != render::DisplayMode::TimeSurface || !parseNumbers(arg, tau, uint64_t(1) << 32) ||
        tau.size() != 1 || tau[0] == 0)
        return false;
    display.tauUs = tau[0];
    return true;
}

}  // namespace

int parseFilterOption(int argc, char** argv, int i, FilterOptions& options)
{
    const std::string a = argv[i];
    if (a == "--flip-x") {
        options.filters.flipX = true;
        return 1;
    }
    if (a == "--flip-y") {
        options.filters.flipY = true;
        return 1;
    }
    // --mode and --colormap count as unknown when acceptsDisplay is false, so convert and
    // filter-stats reject them through their own loops.
    const bool valued = a == "--roi" || a == "--hot-pixels" || a == "--refractory" || a == "--baf" ||
                        (options.acceptsDisplay && (a == "--mode" || a == "--colormap"));
    if (!valued) return 0;
    // A valued option given as the last argument has no value, which counts as a bad value.
    if (i + 1 >= argc) return -1;
    const std::string v = argv[i + 1];
    std::vector<uint64_t> n;
    if (a == "--roi") {
        // "--roi 10,20,640,480" gives region {10,20,640,480}. A zero width or height is refused,
        // and each number must fit in uint16_t.
        if (!parseNumbers(v, n, 65535) || n.size() != 4 || n[2] == 0 || n[3] == 0) return -1;
        options.filters.regionOn = true;
        options.filters.region = {uint16_t(n[0]), uint16_t(n[1]), uint16_t(n[2]), uint16_t(n[3])};
    } else if (a == "--hot-pixels") {
        if (v.empty()) return -1;
        options.hotPixelSource = v;
        options.filters.hotPixelsOn = true;
    } else if (a == "--refractory") {
        if (!parseNumbers(v, n, uint64_t(1) << 40) || n.size() != 1) return -1;
        options.filters.refractoryOn = true;
        options.filters.refractoryUs = n[0];
    } else if (a == "--baf") {
        if (!parseNumbers(v, n, uint64_t(1) << 40) || n.empty() || n.size() > 2) return -1;
        // At most 8 neighbours. With a single number the count is 1, so "--baf 2000" gives 2000 µs
        // and 1 neighbour, and "--baf 2000,3" gives 3 neighbours.
        if (n.size() == 2 && n[1] > 8) return -1;
        options.filters.activityOn = true;
        options.filters.activityUs = n[0];
        options.filters.activityNeighbours = n.size() == 2 ? uint32_t(n[1]) : 1;
    } else if (a == "--mode") {
        if (!parseMode(v, options.display)) return -1;
    } else if (a == "--colormap") {
        if (!render::parseColourMap(v, options.display.colourMap)) return -1;
    }
    return 2;
}

bool prepareHotPixels(FilterOptions& options, orvane::DvsFileReader& reader, std::string& error)
{
    if (options.hotPixelSource.empty()) return true;
    const cv::Size size = render::recordingFrameSize(reader);
    // "auto" learns the mask from the events between the recording's start and 1000000 µs after
    // it, at the frame size above.
    if (options.hotPixelSource == "auto") {
        uint64_t start = 0;
        reader.getStartTimestamp(start);
        options.filters.hotPixels = std::make_shared<filters::HotPixelMask>(
            filters::learnHotPixels(reader, start, 1000000, size.width, size.height));
        return true;
    }
    filters::HotPixelMask mask;
    // A PNG mask whose size does not fit is refused here, with the message in `error`.
    if (!filters::loadHotPixelMask(options.hotPixelSource, size.width, size.height, mask, error))
        return false;
    options.filters.hotPixels = std::make_shared<filters::HotPixelMask>(std::move(mask));
    return true;
}
