#pragma once

#include <cstdint>
#include <vector>

#include "filters/BackgroundActivityFilter.h"
#include "filters/FilterSettings.h"
#include "filters/HotPixelFilter.h"
#include "filters/RefractoryFilter.h"
#include "orvane/driver.h"

namespace filters {

// Events into the chain and out of each stage, summed over the runs applied
// since the counts were last cleared. A stage that is off passes what it
// gets.
struct ChainCounts {
    uint64_t in = 0;
    uint64_t afterRegion = 0;
    uint64_t afterFlip = 0;
    uint64_t afterHotPixels = 0;
    uint64_t afterRefractory = 0;
    uint64_t afterActivity = 0;  // what the chain passes

    uint64_t out() const { return afterActivity; }
};

// The event filters of a sensor, in their order: region of interest, flips,
// hot pixels, refractory period, background activity. Runs of events go
// through in time order; the refractory and background-activity stages
// remember each pixel's times from one run to the next, until reset() (a
// seek, another recording) or a change of settings or sensor size.
//
// With any stage on, events outside the sensor are dropped. With every stage
// off the events pass untouched.
//
// Not thread-safe: one chain per thread of events.
class FilterChain {
public:
    explicit FilterChain(int width = 1280, int height = 720);

    // The sensor's size; forgets the pixels' times when it changes.
    void setSensorSize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // Forgets the pixels' times when the settings differ from those in use.
    void setSettings(const FilterSettings& settings);
    const FilterSettings& settings() const { return current; }
    bool anyOn() const { return current.anyOn(); }
    // Forgets the pixels' times (the next event of each pixel is its first).
    void reset();

    // Filters [first, last) in place: those passed, in order, at the front;
    // returns their end.
    orvane::Event2D* apply(orvane::Event2D* first, orvane::Event2D* last);
    // The same on a vector, resized to the events passed.
    void apply(std::vector<orvane::Event2D>& events);
    // Filters a copy of [first, last) into `out` (cleared first; its storage
    // is reused from one call to the next).
    void applyCopy(const orvane::Event2D* first, const orvane::Event2D* last,
                   std::vector<orvane::Event2D>& out);

    const ChainCounts& counts() const { return counted; }
    void clearCounts() { counted = {}; }

private:
    void configure();

    int width_;
    int height_;
    FilterSettings current;
    HotPixelFilter hotPixels;
    RefractoryFilter refractory;
    BackgroundActivityFilter activity;
    ChainCounts counted;
};

}  // namespace filters
