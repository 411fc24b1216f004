#include "filters/FlipFilter.h"

namespace filters {

orvane::Event2D* flipEvents(bool flipX, bool flipY, int width, int height, orvane::Event2D* first,
                            orvane::Event2D* last)
{
    const unsigned w = unsigned(width), h = unsigned(height);
    // x' = (x xor maskX) + addX: width - 1 - x when flipping, x otherwise.
    const unsigned mulX = flipX ? unsigned(-1) : 1u, addX = flipX ? w - 1 : 0u;
    const unsigned mulY = flipY ? unsigned(-1) : 1u, addY = flipY ? h - 1 : 0u;
    orvane::Event2D* out = first;
    for (orvane::Event2D* e = first; e != last; ++e) {
        const unsigned x = e->x, y = e->y;
        const bool inside = (x < w) & (y < h);
        *out = *e;
        out->x = uint16_t(addX + mulX * x);
        out->y = uint16_t(addY + mulY * y);
        out += inside;
    }
    return out;
}

}  // namespace filters
