/*
 * Maps a column or field name to an event field by lowercasing it byte by byte and comparing it
 * with fixed alias lists. Only exact matches count, so a name with spaces around it is None.
 */
#include "formats/eventFieldNames.h"

#include <cctype>

namespace orvane::formats {

EventField eventFieldOf(const std::string& name)
{
    std::string n;
    // The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values,
    // which is undefined.
    for (char c : name) n.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    for (const char* t : {"t", "ts", "timestamp", "timestamps", "time", "times", "t_us", "time_us"})
        if (n == t) return EventField::T;
    for (const char* x : {"x", "xs"})
        if (n == x) return EventField::X;
    for (const char* y : {"y", "ys"})
        if (n == y) return EventField::Y;
    for (const char* p : {"p", "ps", "pol", "polarity", "polarities", "on"})
        if (n == p) return EventField::P;
    return EventField::None;
}

}  // namespace orvane::formats
