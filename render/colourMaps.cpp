/*
 * Builds the 256-entry colour table for each colour map and signedness. All six are built once, on
 * the first call of colourTable(), which returns references to them from then on. Entry i stands
 * for i / 255 along the map. Viridis evaluates a polynomial per channel, grey repeats one byte,
 * and the polarity map blends between the background and polarity colours.
 */
#include "render/colourMaps.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

uint8_t toByte(double v)
{
    // Clamped before rounding, so values outside [0, 1] give 0 or 255 instead of wrapping in the
    // uint8_t cast.
    return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// A channel of viridis at v in [0, 1], as a polynomial fitted to the
// published map (within about 1 % of it).
double viridisChannel(const double (&c)[7], double v)
{
    double r = c[6];
    // Horner's rule, c[6] first: c[0] + c[1] v + ... + c[6] v^6.
    for (int i = 5; i >= 0; --i) r = r * v + c[i];
    return r;
}

PixelColour viridis(double v)
{
    static constexpr double kRed[7] = {0.2777273272234177, 0.1050930431085774, -0.3308618287255563,
                                       -4.634230498983486, 6.228269936347081,  4.776384997670288,
                                       -5.435455855934631};
    static constexpr double kGreen[7] = {0.005407344544966578, 1.404613529898575, 0.214847559468213,
                                         -5.799100973351585,   14.17993336680509, -13.74514537774601,
                                         4.645852612178535};
    static constexpr double kBlue[7] = {0.3340998053353061, 1.384590162594685, 0.09509516302823659,
                                        -19.33244095627987, 56.69055260068105, -65.35303263337234,
                                        26.3124352495832};
    // Built blue first, the same order mix() uses to fill PixelColour.
    return {toByte(viridisChannel(kBlue, v)), toByte(viridisChannel(kGreen, v)),
            toByte(viridisChannel(kRed, v))};
}

PixelColour mix(const PixelColour& a, const PixelColour& b, double v)
{
    // A linear blend in 0 to 255 units, divided by 255 because toByte takes [0, 1]. For example, 0
    // to 200 at v 0.5 gives 100.
    return {toByte((a.blue + (b.blue - a.blue) * v) / 255.0),
            toByte((a.green + (b.green - a.green) * v) / 255.0),
            toByte((a.red + (b.red - a.red) * v) / 255.0)};
}

ColourTable makeTable(ColourMap map, bool signedValues)
{
    ColourTable t{};
    for (int i = 0; i < 256; ++i) {
        const double v = i / 255.0;
        switch (map) {
            case ColourMap::Viridis:
                t[size_t(i)] = viridis(v);
                break;
            case ColourMap::Grey:
                t[size_t(i)] = {toByte(v), toByte(v), toByte(v)};
                break;
            case ColourMap::Polarity:
                if (!signedValues) {
                    t[size_t(i)] = mix(kBackgroundColour, kPolarityColours[1], v);
                } else if (i < 128) {
                    t[size_t(i)] = mix(kPolarityColours[0], kBackgroundColour, i / 128.0);
                } else {
                    t[size_t(i)] = mix(kBackgroundColour, kPolarityColours[1], (i - 128) / 127.0);
                }
                break;
        }
    }
    return t;
}

}  // namespace

const ColourTable& colourTable(ColourMap map, bool signedValues)
{
    static const ColourTable tables[3][2] = {
        {makeTable(ColourMap::Polarity, false), makeTable(ColourMap::Polarity, true)},
        {makeTable(ColourMap::Grey, false), makeTable(ColourMap::Grey, true)},
        {makeTable(ColourMap::Viridis, false), makeTable(ColourMap::Viridis, true)},
    };
    // The rows follow int(map), so Polarity, Grey and Viridis must have the values 0, 1 and 2.
    return tables[int(map)][signedValues ? 1 : 0];
}

}  // namespace render
