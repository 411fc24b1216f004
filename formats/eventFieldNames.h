// The names that files give the four fields of an event (columns of CSV
// files, fields of NumPy records): t/ts/timestamp, x, y, p/pol/polarity.
#pragma once

#include <string>

namespace orvane::formats {

enum class EventField { T = 0, X = 1, Y = 2, P = 3, None = -1 };

// The field a name stands for, case-insensitively; None for other names.
EventField eventFieldOf(const std::string& name);

}  // namespace orvane::formats
