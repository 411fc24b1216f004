/*
 * Reads and writes FilterConfig in the [Filters] group of an INI file through QSettings. load()
 * falls back to a default for each missing key and clamps numbers into the ranges the filters and
 * widgets take. save() writes every key back, keeps the mask only as its path, and syncs the file
 * at once.
 */
#include "filterpanel/FilterConfig.h"

#include <QSettings>

#include <algorithm>

FilterConfig FilterConfig::load(const QString& fileName)
{
    QSettings s(fileName, QSettings::IniFormat);
    s.beginGroup("Filters");
    FilterConfig c;
    filters::FilterSettings& f = c.filters;
    // Clamps to the uint16_t range before narrowing, so a stored 70000 becomes 65535 and -5
    // becomes 0 instead of wrapping.
    const auto u16 = [&s](const char* key, int fallback) {
        return uint16_t(std::clamp(s.value(key, fallback).toInt(), 0, 65535));
    };
    f.regionOn = s.value("region_on", false).toBool();
    f.region = {u16("region_x", 0), u16("region_y", 0), u16("region_width", 0), u16("region_height", 0)};
    f.flipX = s.value("flip_x", false).toBool();
    f.flipY = s.value("flip_y", false).toBool();
    f.hotPixelsOn = s.value("hot_pixels_on", false).toBool();
    c.hotPixelMaskPath = s.value("hot_pixel_mask").toString();
    f.refractoryOn = s.value("refractory_on", false).toBool();
    f.refractoryUs = s.value("refractory_us", qulonglong(1000)).toULongLong();
    f.activityOn = s.value("background_activity_on", false).toBool();
    f.activityUs = s.value("background_activity_us", qulonglong(10000)).toULongLong();
    // A pixel has 8 neighbours, so larger stored counts are cut to 8.
    f.activityNeighbours = std::min(s.value("background_activity_neighbours", 1).toUInt(), 8u);
    render::DisplaySettings& d = c.display;
    // d.mode and d.colourMap are handed to the parsers to be filled from the stored names; a
    // missing key reads as polarity and viridis.
    render::parseDisplayMode(s.value("display_mode", "polarity").toString().toStdString(), d.mode);
    render::parseColourMap(s.value("colour_map", "viridis").toString().toStdString(), d.colourMap);
    // Tau is kept at 1 us or more, so a stored 0 reads as 1.
    d.tauUs = std::max<qulonglong>(s.value("time_surface_tau_us", qulonglong(30000)).toULongLong(), 1);
    d.signedSurface = s.value("time_surface_signed", false).toBool();
    d.logCount = s.value("count_log", false).toBool();
    return c;
}

void FilterConfig::save(const QString& fileName) const
{
    QSettings s(fileName, QSettings::IniFormat);
    s.beginGroup("Filters");
    const filters::FilterSettings& f = filters;
    s.setValue("region_on", f.regionOn);
    s.setValue("region_x", f.region.x);
    s.setValue("region_y", f.region.y);
    s.setValue("region_width", f.region.width);
    s.setValue("region_height", f.region.height);
    s.setValue("flip_x", f.flipX);
    s.setValue("flip_y", f.flipY);
    s.setValue("hot_pixels_on", f.hotPixelsOn);
    s.setValue("hot_pixel_mask", hotPixelMaskPath);
    s.setValue("refractory_on", f.refractoryOn);
    s.setValue("refractory_us", qulonglong(f.refractoryUs));
    s.setValue("background_activity_on", f.activityOn);
    s.setValue("background_activity_us", qulonglong(f.activityUs));
    s.setValue("background_activity_neighbours", f.activityNeighbours);
    s.setValue("display_mode", render::displayModeName(display.mode));
    s.setValue("colour_map", render::colourMapName(display.colourMap));
    s.setValue("time_surface_tau_us", qulonglong(display.tauUs));
    s.setValue("time_surface_signed", display.signedSurface);
    s.setValue("count_log", display.logCount);
    s.endGroup();
    // Writes the file now rather than when the QSettings object is destroyed.
    s.sync();
}
