/*
 * Mirrors each event's pixel with Flip and keeps, in place, only the events inside the sensor.
 */
#include "filters/FlipFilter.h"

namespace filters {

orvane::Event2D* flipEvents(bool flipX, bool flipY, int width, int height, orvane::Event2D* first,
                            orvane::Event2D* last)
{
    const Flip flip(flipX, flipY, width, height);
    orvane::Event2D* out = first;
    for (orvane::Event2D* e = first; e != last; ++e) {
        const unsigned x = e->x, y = e->y;
        const bool inside = flip.inside(x, y);
        *out = *e;
        out->x = uint16_t(flip.x(x));
        out->y = uint16_t(flip.y(y));
        // The copy is always written, but out advances only when the event is inside, so the next
        // event overwrites a dropped one.
        out += inside;
    }
    return out;
}

}  // namespace filters
