#pragma once

#include <QString>

#include "filters/FilterSettings.h"
#include "render/DisplayMode.h"

// The filters and the display mode as the settings file keeps them: keys of
// their own in the [Filters] group of the INI file, next to the window's
// other settings, which they leave as they are. The hot-pixel mask is kept
// as the path of its PNG file (empty: none saved or loaded).
struct FilterConfig {
    filters::FilterSettings filters;  // without the mask itself
    QString hotPixelMaskPath;
    render::DisplaySettings display;

    static FilterConfig load(const QString& fileName);
    void save(const QString& fileName) const;
};
