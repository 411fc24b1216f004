// The decode loop of 16-byte event records with the time first: t i64 at 0,
// x and y 2-byte little-endian at 8 and 10, polarity one byte at 12, then
// padding. NumPy's common event record and AEDAT 4's Event struct are such
// records. One record per SSE2 shuffle on x86-64 (the halves swapped give
// Event2D's layout), one by one elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvane/driver.h"

namespace orvane::formats {

struct TimeFirstLayout {
    bool signedXY = false;        // x and y are signed (negative values become 0)
    bool signedPolarity = false;  // polarity = p > 0 for a signed byte, else p != 0
};

// Decodes n records into out; negative times become 0.
void decodeTimeFirstRecords(const uint8_t* records, size_t n, TimeFirstLayout layout, Event2D* out);
// The same, telling meanwhile whether an event's time is later than `latest`.
bool decodeTimeFirstRecordsAfter(const uint8_t* records, size_t n, TimeFirstLayout layout, Event2D* out,
                                 uint64_t latest);

}  // namespace orvane::formats
