#include "python/eventRecords.h"

#include <cstring>

namespace orvane::python {

void toRecords(const Event2D* events, size_t n, EventRecord* out)
{
    // Each event is read whole before its record is written over it, so the
    // same memory can be given as input and output.
    const unsigned char* in = reinterpret_cast<const unsigned char*>(events);
    unsigned char* to = reinterpret_cast<unsigned char*>(out);
    for (size_t i = 0; i < n; ++i, in += 16, to += 16) {
        uint16_t x, y;
        uint8_t p;
        uint64_t t;
        std::memcpy(&x, in + offsetof(Event2D, x), 2);
        std::memcpy(&y, in + offsetof(Event2D, y), 2);
        std::memcpy(&p, in + offsetof(Event2D, polarity), 1);
        std::memcpy(&t, in + offsetof(Event2D, timestamp), 8);
        // t, then x | y << 16 | p << 32 with zero padding.
        const uint64_t rest = uint64_t(x) | (uint64_t(y) << 16) | (uint64_t(p) << 32);
        std::memcpy(to, &t, 8);
        std::memcpy(to + 8, &rest, 8);
    }
}

EventRecord* toRecordsInPlace(Event2D* events, size_t n)
{
    EventRecord* records = reinterpret_cast<EventRecord*>(static_cast<void*>(events));
    toRecords(events, n, records);
    return records;
}

void fromRecords(const EventRecord* records, size_t n, Event2D* out)
{
    for (size_t i = 0; i < n; ++i)
        out[i] =
            Event2D(uint16_t(records[i].x), uint16_t(records[i].y), records[i].p, uint64_t(records[i].t));
}

}  // namespace orvane::python
