/*
 * Converts display modes and colour maps to and from their names by searching two constant tables
 * from the front. The name functions fall back to a fixed name for a value missing from their
 * table; the parse functions return false and leave the output untouched for an unknown name, and
 * they match case exactly.
 */
#include "render/DisplayMode.h"

namespace render {

namespace {

struct ModeName {
    DisplayMode mode;
    const char* name;
};
// Each value and each name appears once per table, so a lookup finds at most one entry.
constexpr ModeName kModeNames[] = {{DisplayMode::Polarity, "polarity"},
                                   {DisplayMode::OnOnly, "on"},
                                   {DisplayMode::OffOnly, "off"},
                                   {DisplayMode::TimeSurface, "time-surface"},
                                   {DisplayMode::Count, "count"}};

struct MapName {
    ColourMap map;
    const char* name;
};
constexpr MapName kMapNames[] = {
    {ColourMap::Polarity, "polarity"}, {ColourMap::Grey, "grey"}, {ColourMap::Viridis, "viridis"}};

}  // namespace

const char* displayModeName(DisplayMode mode)
{
    for (const ModeName& m : kModeNames)
        if (m.mode == mode) return m.name;
    // Reached only for a value outside the table, such as one cast from an integer.
    return "polarity";
}

bool parseDisplayMode(const std::string& name, DisplayMode& mode)
{
    for (const ModeName& m : kModeNames) {
        if (name == m.name) {
            mode = m.mode;
            return true;
        }
    }
    return false;
}

const char* colourMapName(ColourMap map)
{
    for (const MapName& m : kMapNames)
        if (m.map == map) return m.name;
    return "viridis";
}

bool parseColourMap(const std::string& name, ColourMap& map)
{
    for (const MapName& m : kMapNames) {
        if (name == m.name) {
            map = m.map;
            return true;
        }
    }
    return false;
}

}  // namespace render
