// The decode loop of DAT records: 8 bytes each, u32 time and u32 word
// (x bits 0-13, y bits 14-27, polarity bits 28-31), all with the same high
// part of the time (no wrap among them). Two records at a time with SSE2 on
// x86-64, one by one elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvane/driver.h"

namespace orvane::formats {

// Decodes n records into out; times are base + the record's time.
void decodeDatRecords(const uint8_t* records, size_t n, uint64_t base, Event2D* out);

}  // namespace orvane::formats
