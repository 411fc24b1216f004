// The event record Python sees: t <i8, x <i2, y <i2, p u1, padded to 16
// bytes (the layout NumPy users of event cameras share), and its conversion
// from the driver's Event2D, which has the same size but another order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvane/driver.h"

namespace orvane::python {

struct EventRecord {
    int64_t t;
    int16_t x;
    int16_t y;
    uint8_t p;
    uint8_t padding[3];
};
static_assert(sizeof(EventRecord) == 16, "one record is 16 bytes");
static_assert(sizeof(Event2D) == sizeof(EventRecord), "records are converted in place");
static_assert(offsetof(Event2D, x) == 0 && offsetof(Event2D, y) == 2 && offsetof(Event2D, polarity) == 4 &&
                  offsetof(Event2D, timestamp) == 8,
              "the conversion swaps the halves of an Event2D");
static_assert(offsetof(EventRecord, x) == 8 && offsetof(EventRecord, y) == 10 &&
                  offsetof(EventRecord, p) == 12,
              "the NumPy dtype names these offsets");

// Writes n events as records to out (which may be the events' own memory).
void toRecords(const Event2D* events, size_t n, EventRecord* out);
// Converts n events to records where they lie; returns the records.
EventRecord* toRecordsInPlace(Event2D* events, size_t n);
// The events of n records.
void fromRecords(const EventRecord* records, size_t n, Event2D* out);

}  // namespace orvane::python
