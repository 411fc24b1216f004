#include "formats/timeFirstRecords.h"

#include <cstring>
#include <limits>

#include "formats/packedEvent.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane::formats {
namespace {

void decodeOneByOne(const uint8_t* r, size_t n, TimeFirstLayout layout, Event2D* out)
{
    const uint16_t signMask = layout.signedXY ? 0x8000 : 0;
    for (size_t i = 0; i < n; ++i, r += 16) {
        int64_t t;
        uint16_t x, y;
        std::memcpy(&t, r, 8);
        std::memcpy(&x, r + 8, 2);
        std::memcpy(&y, r + 10, 2);
        const uint8_t p = layout.signedPolarity ? int8_t(r[12]) > 0 : r[12] != 0;
        storeEvent(out + i, x & signMask ? 0 : x, y & signMask ? 0 : y, p, t > 0 ? uint64_t(t) : 0);
    }
}

// Decodes, and with Check tells whether a time (as stored, signed) is later
// than `latest`.
template <bool Check>
bool decode(const uint8_t* records, size_t n, TimeFirstLayout layout, Event2D* out, int64_t latest)
{
    bool later = false;
#if defined(__SSE2__)
    // After swapping the halves: x, y (bytes 0-3), p (byte 4), padding (5-7), t (8-15).
    const __m128i keep = _mm_set_epi32(-1, -1, 0, -1);          // x, y and t
    const __m128i polarityByte = _mm_set_epi32(0, 0, 0x01, 0);  // 1 at byte 4
    const __m128i coordinates = _mm_set_epi32(0, 0, 0, -1);     // the x and y lanes
    const __m128i zero = _mm_setzero_si128();
    __m128i signs = zero;  // or of the times: a negative one shows in the sign bit
    for (size_t i = 0; i < n; ++i) {
        const __m128i record = _mm_loadu_si128(reinterpret_cast<const __m128i*>(records + 16 * i));
        if (Check) later |= _mm_cvtsi128_si64(record) > latest;
        const __m128i v = _mm_shuffle_epi32(record, _MM_SHUFFLE(1, 0, 3, 2));
        const __m128i on = layout.signedPolarity ? _mm_cmpgt_epi8(v, zero)
                                                 : _mm_xor_si128(_mm_cmpeq_epi8(v, zero), _mm_set1_epi8(-1));
        __m128i e = _mm_or_si128(_mm_and_si128(v, keep), _mm_and_si128(on, polarityByte));
        if (layout.signedXY) e = _mm_andnot_si128(_mm_and_si128(_mm_cmplt_epi16(v, zero), coordinates), e);
        signs = _mm_or_si128(signs, v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), e);
    }
    // Negative times are rare: those records again, one by one.
    if (_mm_movemask_epi8(signs) & 0x8000) decodeOneByOne(records, n, layout, out);
#else
    decodeOneByOne(records, n, layout, out);
    if (Check) {
        for (size_t i = 0; i < n; ++i) {
            int64_t t;
            std::memcpy(&t, records + 16 * i, 8);
            later |= t > latest;
        }
    }
#endif
    return later;
}

}  // namespace

void decodeTimeFirstRecords(const uint8_t* records, size_t n, TimeFirstLayout layout, Event2D* out)
{
    decode<false>(records, n, layout, out, 0);
}

bool decodeTimeFirstRecordsAfter(const uint8_t* records, size_t n, TimeFirstLayout layout, Event2D* out,
                                 uint64_t latest)
{
    // Times beyond the signed range are negative ones, which decode to 0.
    const int64_t most = std::numeric_limits<int64_t>::max();
    const int64_t limit = latest > uint64_t(most) ? most : int64_t(latest);
    return decode<true>(records, n, layout, out, limit);
}

}  // namespace orvane::formats
