// EVT 3.0 rows of single events (ADDR_Y, then ADDR_X words) eight words at
// a time. In recordings of real scenes most words are of these two types and
// rows hold two to four events in random number, so a decoder that branches
// per word mispredicts about once per row. Here the eight words are
// classified together, each word's row comes from a running maximum across
// the lanes, and an event is written for every word but kept only for
// ADDR_X words: no branch depends on the words.
//
// SSE2 is part of every x86-64 processor; elsewhere kHasRowWords is false
// and the decoder reads these words one by one. Processors with AVX2 take
// sixteen words at a time (chosen when the program runs: rowWordsWidth()).
#pragma once

#include <cstdint>

#include "cpu_features.h"
#include "decode_common.h"
#include "orvane/driver.h"

#if defined(ORVANE_X86_64)
#include <immintrin.h>
#endif

namespace orvane::detail::evt3 {

// Words the decoder takes at a time in rows of single events: 16 where the
// processor has AVX2, else 8 (0 where neither path is built). Tests may pin
// the width (setRowWordsWidth(8) or 16; 16 falls back to 8 without AVX2).
unsigned rowWordsWidth();
void setRowWordsWidth(unsigned words);

// The four little-endian words are ADDR_Y or ADDR_X.
constexpr bool areRowWords(uint64_t four)
{
    return (four & 0xD000D000D000D000u) == 0;
}

#if defined(ORVANE_X86_64)

constexpr bool kHasRowWords = true;

// Decodes the ADDR_Y and ADDR_X words at the start of the eight words at p,
// up to the first word of another type, and returns how many it decoded
// (0 to 8). `y` is the current row, `time` the time of the events. Writes
// eight events from `out` (the storage must be there) and moves `out` past
// the kept ones.
inline unsigned decodeRowWords(const uint8_t* p, Event2D*& out, uint16_t& y, uint64_t time)
{
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i type = _mm_srli_epi16(w, 12);
    const __m128i isX = _mm_cmpeq_epi16(type, _mm_set1_epi16(0x2));
    const __m128i isY = _mm_cmpeq_epi16(type, _mm_setzero_si128());
    // Two mask bits per word.
    const unsigned otherBits = ~unsigned(_mm_movemask_epi8(_mm_or_si128(isX, isY))) & 0xFFFF;
    const unsigned n = lowestBit(otherBits | 0x10000) / 2;

    // The row of each word: the coordinate of the last ADDR_Y up to it, or
    // the current row. A lane's key is its ADDR_Y coordinate with its lane
    // number above it, so the running maximum picks the latest one.
    const __m128i coordinate = _mm_and_si128(w, _mm_set1_epi16(0x7FF));
    const __m128i lane =
        _mm_setr_epi16(1 << 11, 2 << 11, 3 << 11, 4 << 11, 5 << 11, 6 << 11, 7 << 11, 8 << 11);
    __m128i key = _mm_and_si128(isY, _mm_or_si128(coordinate, lane));
    key = _mm_max_epi16(key, _mm_set1_epi16(short(y)));
    key = _mm_max_epi16(key, _mm_slli_si128(key, 2));
    key = _mm_max_epi16(key, _mm_slli_si128(key, 4));
    key = _mm_max_epi16(key, _mm_slli_si128(key, 8));
    const __m128i rows = _mm_and_si128(key, _mm_set1_epi16(0x7FF));
    // Where each word's event goes: after the ADDR_X words before it. The
    // event of any other word is overwritten by the next kept one or lies
    // past them.
    const __m128i one = _mm_srli_epi16(isX, 15);
    __m128i count = _mm_add_epi16(one, _mm_slli_si128(one, 2));
    count = _mm_add_epi16(count, _mm_slli_si128(count, 4));
    count = _mm_add_epi16(count, _mm_slli_si128(count, 8));
    const __m128i at = _mm_slli_epi16(_mm_sub_epi16(count, one), 4);  // in bytes
    alignas(16) uint16_t rowOf[8];
    alignas(16) uint16_t keptUpTo[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(rowOf), rows);
    _mm_store_si128(reinterpret_cast<__m128i*>(keptUpTo), count);

    // 16-byte events: x | y << 16, polarity, three zero bytes, time.
    const __m128i zero = _mm_setzero_si128();
    const __m128i polarity = _mm_and_si128(_mm_srli_epi16(w, 11), _mm_set1_epi16(1));
    const __m128i xy03 = _mm_unpacklo_epi16(coordinate, rows);
    const __m128i xy47 = _mm_unpackhi_epi16(coordinate, rows);
    const __m128i p03 = _mm_unpacklo_epi16(polarity, zero);
    const __m128i p47 = _mm_unpackhi_epi16(polarity, zero);
    const __m128i e01 = _mm_unpacklo_epi32(xy03, p03);
    const __m128i e23 = _mm_unpackhi_epi32(xy03, p03);
    const __m128i e45 = _mm_unpacklo_epi32(xy47, p47);
    const __m128i e67 = _mm_unpackhi_epi32(xy47, p47);
    const __m128i t = _mm_set1_epi64x(static_cast<long long>(time));
    char* const o = reinterpret_cast<char*>(out);
    auto put = [o](__m128i e, int byteOffset) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + byteOffset), e);
    };
    put(_mm_unpacklo_epi64(e01, t), _mm_extract_epi16(at, 0));
    put(_mm_unpackhi_epi64(e01, t), _mm_extract_epi16(at, 1));
    put(_mm_unpacklo_epi64(e23, t), _mm_extract_epi16(at, 2));
    put(_mm_unpackhi_epi64(e23, t), _mm_extract_epi16(at, 3));
    put(_mm_unpacklo_epi64(e45, t), _mm_extract_epi16(at, 4));
    put(_mm_unpackhi_epi64(e45, t), _mm_extract_epi16(at, 5));
    put(_mm_unpacklo_epi64(e67, t), _mm_extract_epi16(at, 6));
    put(_mm_unpackhi_epi64(e67, t), _mm_extract_epi16(at, 7));
    if (n) {
        y = rowOf[n - 1];
        out += keptUpTo[n - 1];
    }
    return n;
}

// Word 7 of the low half in every word of the high half, zero in the low half.
ORVANE_TARGET_AVX2 inline __m256i carryLowHalf(__m256i v)
{
    return _mm256_shuffle_epi8(_mm256_permute2x128_si256(v, v, 0x08), _mm256_set1_epi16(0x0F0E));
}

// Stores events 0 to 7 (the low halves of e), then 8 to 15 (the high
// halves) at their byte offsets from o, in word order: the event of a word
// that is not kept is overwritten by the next kept one.
ORVANE_TARGET_AVX2 inline void putEvents(char* o, const uint16_t* at, const __m256i* e)
{
    for (int k = 0; k < 8; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + at[k]), _mm256_castsi256_si128(e[k]));
    for (int k = 0; k < 8; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + at[k + 8]), _mm256_extracti128_si256(e[k], 1));
}

// decodeRowWords on sixteen words with AVX2: writes sixteen events from
// `out` and returns how many words it decoded (0 to 16).
ORVANE_TARGET_AVX2 inline unsigned decodeRowWords16(const uint8_t* p, Event2D*& out, uint16_t& y,
                                                    uint64_t time)
{
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i type = _mm256_srli_epi16(w, 12);
    const __m256i isX = _mm256_cmpeq_epi16(type, _mm256_set1_epi16(0x2));
    const __m256i isY = _mm256_cmpeq_epi16(type, _mm256_setzero_si256());
    const uint64_t rowBits = uint32_t(_mm256_movemask_epi8(_mm256_or_si256(isX, isY)));
    const unsigned n = unsigned(_tzcnt_u64(~rowBits)) / 2;  // bit 32 up is set

    // Rows as in decodeRowWords, with unsigned keys (lane 16 sets the top
    // bit); each half's running maximum, then the low half's last key
    // carried into the high half.
    const __m256i coordinate = _mm256_and_si256(w, _mm256_set1_epi16(0x7FF));
    const __m256i lane =
        _mm256_setr_epi16(1 << 11, 2 << 11, 3 << 11, 4 << 11, 5 << 11, 6 << 11, 7 << 11, 8 << 11, 9 << 11,
                          10 << 11, 11 << 11, 12 << 11, 13 << 11, 14 << 11, 15 << 11, short(16 << 11));
    __m256i key = _mm256_and_si256(isY, _mm256_or_si256(coordinate, lane));
    key = _mm256_max_epu16(key, _mm256_set1_epi16(short(y)));
    key = _mm256_max_epu16(key, _mm256_slli_si256(key, 2));
    key = _mm256_max_epu16(key, _mm256_slli_si256(key, 4));
    key = _mm256_max_epu16(key, _mm256_slli_si256(key, 8));
    key = _mm256_max_epu16(key, carryLowHalf(key));
    const __m256i rows = _mm256_and_si256(key, _mm256_set1_epi16(0x7FF));
    const __m256i one = _mm256_srli_epi16(isX, 15);
    __m256i count = _mm256_add_epi16(one, _mm256_slli_si256(one, 2));
    count = _mm256_add_epi16(count, _mm256_slli_si256(count, 4));
    count = _mm256_add_epi16(count, _mm256_slli_si256(count, 8));
    count = _mm256_add_epi16(count, carryLowHalf(count));
    alignas(32) uint16_t rowOf[16];
    alignas(32) uint16_t keptUpTo[16];
    alignas(32) uint16_t at[16];  // byte offset of each word's event
    _mm256_store_si256(reinterpret_cast<__m256i*>(rowOf), rows);
    _mm256_store_si256(reinterpret_cast<__m256i*>(keptUpTo), count);
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_slli_epi16(_mm256_sub_epi16(count, one), 4));

    // The unpacks work within each half: events[k] holds event k in its low
    // half and event k + 8 in its high half.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i polarity = _mm256_and_si256(_mm256_srli_epi16(w, 11), _mm256_set1_epi16(1));
    const __m256i xy03 = _mm256_unpacklo_epi16(coordinate, rows);
    const __m256i xy47 = _mm256_unpackhi_epi16(coordinate, rows);
    const __m256i p03 = _mm256_unpacklo_epi16(polarity, zero);
    const __m256i p47 = _mm256_unpackhi_epi16(polarity, zero);
    const __m256i e01 = _mm256_unpacklo_epi32(xy03, p03);
    const __m256i e23 = _mm256_unpackhi_epi32(xy03, p03);
    const __m256i e45 = _mm256_unpacklo_epi32(xy47, p47);
    const __m256i e67 = _mm256_unpackhi_epi32(xy47, p47);
    const __m256i t = _mm256_set1_epi64x(static_cast<long long>(time));
    const __m256i events[8] = {_mm256_unpacklo_epi64(e01, t), _mm256_unpackhi_epi64(e01, t),
                               _mm256_unpacklo_epi64(e23, t), _mm256_unpackhi_epi64(e23, t),
                               _mm256_unpacklo_epi64(e45, t), _mm256_unpackhi_epi64(e45, t),
                               _mm256_unpacklo_epi64(e67, t), _mm256_unpackhi_epi64(e67, t)};
    putEvents(reinterpret_cast<char*>(out), at, events);
    if (n) {
        y = rowOf[n - 1];
        out += keptUpTo[n - 1];
    }
    return n;
}

#else

constexpr bool kHasRowWords = false;

inline unsigned decodeRowWords(const uint8_t*, Event2D*&, uint16_t&, uint64_t)
{
    return 0;
}
inline unsigned decodeRowWords16(const uint8_t*, Event2D*&, uint16_t&, uint64_t)
{
    return 0;
}

#endif

}  // namespace orvane::detail::evt3
