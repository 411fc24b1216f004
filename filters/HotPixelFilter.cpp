/*
 * Builds a bit table of hot pixels that is mirrored into the flipped events' coordinates, then
 * drops events that land on those bits or fall outside the sensor. setMask must run before apply,
 * because it also sets the sizes that apply checks against.
 */
#include "filters/HotPixelFilter.h"

namespace filters {

void HotPixelFilter::setMask(const HotPixelMask& mask, bool flipX, bool flipY, int width, int height)
{
    this->width = unsigned(width > 0 ? width : 0);
    this->height = unsigned(height > 0 ? height : 0);
    hot.clear();
    // A size mismatch or a mask with no hot pixels leaves the table empty, so apply then drops
    // only the events outside the sensor.
    if (mask.width() != width || mask.height() != height || mask.hotCount() == 0) return;
    hot.assign((size_t(width) * size_t(height) + 63) / 64, 0);
    for (int y = 0; y < height; ++y) {
        const int ty = flipY ? height - 1 - y : y;
        for (int x = 0; x < width; ++x) {
            const int tx = flipX ? width - 1 - x : x;
            const size_t i = size_t(ty) * size_t(width) + size_t(tx);
            if (mask.isHot(x, y)) hot[i / 64] |= uint64_t(1) << (i % 64);
        }
    }
}

orvane::Event2D* HotPixelFilter::apply(orvane::Event2D* first, orvane::Event2D* last) const
{
    orvane::Event2D* out = first;
    const bool any = anyHot();
    const Lookup mask = lookup();
    for (orvane::Event2D* e = first; e != last; ++e) {
        const unsigned x = e->x, y = e->y;
        const bool inside = (x < width) & (y < height);
        // mask.isHot is consulted only when any is true, because lookup's bits point at an empty
        // table otherwise.
        const bool passes = inside && !(any && mask.isHot(x, y));
        *out = *e;
        out += passes;
    }
    return out;
}

}  // namespace filters
