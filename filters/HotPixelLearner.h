#pragma once

#include <cstdint>
#include <vector>

#include "filters/HotPixelMask.h"
#include "orvane/driver.h"

namespace filters {

// Learns a hot-pixel mask from the events of a span (in sensor coordinates):
// a pixel is hot when its count is more than kTimesMean times the mean count
// of the pixels that fired at least once, and at least kMinimumEvents.
class HotPixelLearner {
public:
    static constexpr uint64_t kTimesMean = 10;
    static constexpr uint64_t kMinimumEvents = 20;

    HotPixelLearner(int width, int height);

    // Counts the events; those outside the sensor are left out.
    void add(const orvane::Event2D* first, const orvane::Event2D* last);
    uint64_t eventsCounted() const { return counted; }
    // The mask of what was counted so far.
    HotPixelMask mask() const;

private:
    int width;
    int height;
    std::vector<uint32_t> counts;
    uint64_t counted = 0;
};

// Learns the mask of a width x height sensor from the reader's events of
// [fromUs, fromUs + spanUs); the reader's position moves.
HotPixelMask learnHotPixels(orvane::DvsFileReader& reader, uint64_t fromUs, uint64_t spanUs, int width,
                            int height);
// The same with the size the reader states.
HotPixelMask learnHotPixels(orvane::DvsFileReader& reader, uint64_t fromUs, uint64_t spanUs);

}  // namespace filters
