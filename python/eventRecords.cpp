#include "python/eventRecords.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane::python {

void toRecords(const Event2D* events, size_t n, EventRecord* out)
{
    // Each event is read whole before its record is written over it, so the
    // same memory can be given as input and output.
    const unsigned char* in = reinterpret_cast<const unsigned char*>(events);
    unsigned char* to = reinterpret_cast<unsigned char*>(out);
    size_t i = 0;
#if defined(__SSE2__)
    // An Event2D is x, y, polarity and padding in its first 8 bytes and the
    // time in the last 8; a record is the time, then x, y, polarity and zero
    // padding: the two halves swapped and the padding cleared.
    const __m128i keep = _mm_set_epi32(0x000000FF, -1, -1, -1);
    const bool inPlace = static_cast<const void*>(events) == static_cast<const void*>(out);
    const bool aligned = (reinterpret_cast<uintptr_t>(to) & 15) == 0;
    if (!inPlace && aligned) {
        // A separate output is written around the cache: it is not read again here.
        for (; i < n; ++i, in += 16, to += 16) {
            const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            _mm_stream_si128(reinterpret_cast<__m128i*>(to), _mm_and_si128(_mm_shuffle_epi32(e, 0x4E), keep));
        }
        _mm_sfence();
        return;
    }
    for (; i < n; ++i, in += 16, to += 16) {
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_and_si128(_mm_shuffle_epi32(e, 0x4E), keep));
    }
#endif
    for (; i < n; ++i, in += 16, to += 16) {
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
