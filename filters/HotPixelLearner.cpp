/*
 * Counts events per pixel, then marks as hot the pixels far above the mean count of the pixels
 * that fired. learnHotPixels feeds a learner from a span of a reader, one slice at a time.
 */
#include "filters/HotPixelLearner.h"

#include <algorithm>

namespace filters {

// A non-positive side zeroes both sides, so counts is empty and add skips every event.
HotPixelLearner::HotPixelLearner(int width, int height)
    : width(width > 0 && height > 0 ? width : 0),
      height(width > 0 && height > 0 ? height : 0),
      counts(size_t(this->width) * size_t(this->height), 0)
{
}

void HotPixelLearner::add(const orvane::Event2D* first, const orvane::Event2D* last)
{
    for (const orvane::Event2D* e = first; e != last; ++e) {
        if (e->x >= width || e->y >= height) continue;
        uint32_t& c = counts[size_t(e->y) * size_t(width) + e->x];
        // Saturates at UINT32_MAX instead of wrapping to zero, while counted keeps growing.
        if (c != UINT32_MAX) ++c;
        ++counted;
    }
}

HotPixelMask HotPixelLearner::mask() const
{
    HotPixelMask result(width, height);
    uint64_t sum = 0;
    uint64_t fired = 0;
    for (const uint32_t c : counts) {
        sum += c;
        fired += c != 0;
    }
    if (fired == 0) return result;
    // count > kTimesMean x sum / fired, in integers.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint64_t c = counts[size_t(y) * size_t(width) + size_t(x)];
            // With sum 1000 over fired 50 (a mean of 20), a pixel needs c >= 20 and c * 50 >
            // 10000, that is c >= 201.
            if (c >= kMinimumEvents && c * fired > kTimesMean * sum) result.setHot(x, y, true);
        }
    }
    return result;
}

HotPixelMask learnHotPixels(orvane::DvsFileReader& reader, uint64_t fromUs, uint64_t spanUs)
{
    return learnHotPixels(reader, fromUs, spanUs, reader.getWidth(), reader.getHeight());
}

HotPixelMask learnHotPixels(orvane::DvsFileReader& reader, uint64_t fromUs, uint64_t spanUs, int width,
                            int height)
{
    HotPixelLearner learner(width, height);
    // A failed seek yields an all-clear mask of the given size.
    if (!reader.seekTime(fromUs)) return learner.mask();
    // A tenth of the span at a time keeps the slices small.
    const uint64_t step = spanUs / 10 + 1;
    for (uint64_t done = 0; done < spanUs;) {
        const uint64_t chunk = std::min(step, spanUs - done);
        const auto slice = reader.readNextSlice(chunk);
        if (!slice) break;
        learner.add(slice->data(), slice->data() + slice->size());
        done += chunk;
    }
    return learner.mask();
}

}  // namespace filters
