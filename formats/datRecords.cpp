/*
 * Decodes DAT records into events. The SSE2 loop handles two 8-byte records per 16-byte load, and
 * the scalar loop takes the rest: the odd last record, or every record without SSE2. Both paths
 * take x from bits 0-13 and y from bits 14-27, set polarity to 1 when any of bits 28-31 is set,
 * and use base plus the 32-bit time.
 */
#include "formats/datRecords.h"

#include <cstring>

#include "formats/packedEvent.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane::formats {

void decodeDatRecords(const uint8_t* records, size_t n, uint64_t base, Event2D* out)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i lowBits = _mm_set1_epi32(0x3FFF);
    const __m128i highBits = _mm_set1_epi32(0x3FFF0000);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bases = _mm_set1_epi64x(int64_t(base));
    for (; i + 2 <= n; i += 2) {
        // [t0, w0, t1, w1]
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(records + 8 * i));
        // Lanes 1 and 3 hold the words, so w is [w0, w1, w0, w1]; t below is [t0, t1, t0, t1] in
        // the same way.
        const __m128i w = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128i t = _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 0, 2, 0));
        // x | y << 16 and polarity (0 or 1) per record, then the events' first words.
        const __m128i xy =
            _mm_or_si128(_mm_and_si128(w, lowBits), _mm_and_si128(_mm_slli_epi32(w, 2), highBits));
        // Lanes whose top four bits are all zero compare equal and become 0; all others become 1.
        const __m128i p = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_srli_epi32(w, 28), zero), one);
        const __m128i first = _mm_unpacklo_epi32(xy, p);
        // The times are zero-extended to 64 bits before base is added, so base carries the high
        // part.
        const __m128i times = _mm_add_epi64(_mm_unpacklo_epi32(t, zero), bases);
        // Each 16-byte store fills one event at out + i with its xy word, its polarity word and
        // its 64-bit time.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi64(first, times));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 1), _mm_unpackhi_epi64(first, times));
    }
#endif
    for (; i < n; ++i) {
        uint32_t t, w;
        std::memcpy(&t, records + 8 * i, 4);
        std::memcpy(&w, records + 8 * i + 4, 4);
        storeEvent(out + i, uint16_t(w & 0x3FFF), uint16_t((w >> 14) & 0x3FFF), (w >> 28) ? 1 : 0, base + t);
    }
}

}  // namespace orvane::formats
