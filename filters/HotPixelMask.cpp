/*
 * Sizes the mask and sets its pixels while keeping count equal to the number of hot bytes.
 */
#include "filters/HotPixelMask.h"

namespace filters {

HotPixelMask::HotPixelMask(int width, int height)
    : width_(width > 0 && height > 0 ? width : 0),
      height_(width > 0 && height > 0 ? height : 0),
      hot(size_t(width_) * size_t(height_), 0)
{
}

void HotPixelMask::setHot(int x, int y, bool on)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t& p = hot[size_t(y) * size_t(width_) + size_t(x)];
    // An unchanged state returns early, so count is never counted twice and never drops below
    // zero.
    if ((p != 0) == on) return;
    p = on ? 1 : 0;
    if (on) {
        ++count;
    } else {
        --count;
    }
}

}  // namespace filters
