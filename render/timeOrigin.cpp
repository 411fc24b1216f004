/*
 * Picks the origin of a recording's shown times: its first event's time for a header time unit
 * counted since 1970 or a time past kWallClockFromUs, else 0, as for an empty recording.
 */
#include "render/timeOrigin.h"

#include <string>

namespace render {

uint64_t timeOrigin(orvane::DvsFileReader& reader)
{
    if (reader.getEventCount() == 0) return 0;
    uint64_t first = 0;
    reader.getStartTimestamp(first);
    const orvane::RawEventStreamFormat format = reader.getFormat();
    const auto unit = format.header.find("time unit");
    const bool wallClock =
        unit != format.header.end() && unit->second.find("since 1970") != std::string::npos;
    return wallClock || first >= kWallClockFromUs ? first : 0;
}

}  // namespace render
