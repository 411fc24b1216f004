/*
 * Counts EVT 3.0 events in a byte range and tracks the largest time any of them occurred at,
 * carrying the time state across calls. countEvt3Events picks a kernel, copies the caller's state
 * into a CountRun, lets the kernel walk the words, and writes everything back through save. The
 * vector kernels turn blocks of words into bit masks of event words and time words and sum event
 * counts in registers. CountRun applies the time words in order and folds the current time into
 * the maximum only when it changes or the call ends.
 */
#include "evt3_count_scan.h"

#include "cpu_features.h"
#include "decode_common.h"
#include "evt3_words.h"

#if defined(ORVANE_X86_64)
#include <immintrin.h>
#endif

namespace orvane::detail {
namespace {

// The running state of one call. Events are not folded into the maximum one
// by one: `pending` says that the current time has events, and the time is
// folded in when it changes or the call ends.
struct CountRun {
    uint64_t count;
    uint64_t maxTime;      // 0 before the first event: times are never below it
    bool pending = false;  // events at `time` not yet folded into maxTime
    uint64_t time;
    uint64_t wrapBase;
    uint32_t timeHigh;
    uint32_t timeLow;

    // Takes the counters from `out` and the time fields from `s`; out.maxTime is ignored while
    // out.count is 0, so a fresh Evt3Count starts from 0.
    CountRun(const Evt3State& s, const Evt3Count& out)
        : count(out.count),
          maxTime(out.count > 0 ? out.maxTime : 0),
          time(s.time),
          wrapBase(s.wrapBase),
          timeHigh(s.timeHigh),
          timeLow(s.timeLow)
    {
    }

    void save(Evt3State& s, Evt3Count& out)
    {
        // Folds events after the last time word of the range before maxTime is written out.
        flush();
        out.count = count;
        out.maxTime = maxTime;
        s.time = time;
        s.wrapBase = wrapBase;
        s.timeHigh = uint16_t(timeHigh);
        s.timeLow = uint16_t(timeLow);
    }
    void flush()
    {
        const uint64_t t = pending ? time : 0;
        maxTime = t > maxTime ? t : maxTime;
        pending = false;
    }
    void setTimeLow(uint32_t value)
    {
        // Must run before `time` changes: pending events belong to the old time, and folding
        // afterwards would credit them with the new one.
        flush();
        timeLow = value;
        time = wrapBase | (uint64_t(timeHigh) << evt3::kTimeLowBits) | timeLow;
    }
    void setTimeHigh(uint32_t value)
    {
        flush();
        // timeHigh is taken as the previous TIME_HIGH payload with no hasTimeHigh check, hence the
        // precondition that the state has seen one; a wrap adds one full span of both payload
        // widths.
        if (isWrap<evt3::kTimeHighBits>(timeHigh, value))
            wrapBase += uint64_t(1) << (evt3::kTimeHighBits + evt3::kTimeLowBits);
        timeHigh = value;
        time = wrapBase | (uint64_t(timeHigh) << evt3::kTimeLowBits) | timeLow;
    }
    void events(unsigned n)
    {
        count += n;
        // Words with zero events leave pending alone, so an empty vector mask does not mark the
        // time as used.
        pending = pending || n != 0;
    }
    void word(uint32_t w)
    {
        switch (evt3::type(w)) {
            case evt3::TimeLow:
                setTimeLow(evt3::payload(w));
                break;
            case evt3::TimeHigh:
                setTimeHigh(evt3::payload(w));
                break;
            default:
                events(evt3::eventCount(w));
                break;
        }
    }
    // One block of words as bit masks, `bitsPerWord` bits per word (as
    // movemask gives them): the event words and the time words (TIME_LOW,
    // TIME_HIGH).
    template <unsigned bitsPerWord>
    void block(const uint16_t* words, uint32_t eventBits, uint32_t timeBits)
    {
        // Time words are taken lowest bit first, that is in word order, so each changes the time
        // only after the events before it were marked at the old time.
        while (timeBits) {
            const unsigned bit = lowestBit(timeBits);
            // Every bit up to and including this word's bits; 64-bit arithmetic lets bit 31 with
            // one bit per word give 0xFFFFFFFF without overflow. With two bits per word, a time
            // word at index 3 sets bits 6 and 7, bit is 6, and the mask is 0xFF, covering words 0
            // to 3.
            const uint32_t upToWord = uint32_t((uint64_t(1) << (bit + bitsPerWord)) - 1);
            pending = pending || (eventBits & upToWord) != 0;  // events before this time word
            eventBits &= ~upToWord;
            const uint32_t w = words[bit / bitsPerWord];
            if (evt3::type(w) == evt3::TimeLow)
                setTimeLow(evt3::payload(w));
            else
                setTimeHigh(evt3::payload(w));
            // Clears both movemask bits of this word in the two-bit case, so the next lowest bit
            // is the next time word.
            timeBits &= ~upToWord;
        }
        // Events after the last time word occur at the new time.
        pending = pending || eventBits != 0;
    }
};

void countPortable(const uint8_t* p, const uint8_t* end, CountRun& run)
{
    for (; p != end; p += 2) run.word(load16(p));
}

#if defined(ORVANE_X86_64)

void countSse2(const uint8_t* p, const uint8_t* end, CountRun& run)
{
    const __m128i typeAddrX = _mm_set1_epi16(evt3::AddrX), typeVect12 = _mm_set1_epi16(evt3::Vect12);
    const __m128i typeVect8 = _mm_set1_epi16(evt3::Vect8), typeTimeLow = _mm_set1_epi16(evt3::TimeLow);
    const __m128i typeTimeHigh = _mm_set1_epi16(evt3::TimeHigh);
    const __m128i mask12 = _mm_set1_epi16(evt3::kPayloadMask), mask8 = _mm_set1_epi16(evt3::kVect8Mask);
    const __m128i m5555 = _mm_set1_epi16(0x5555), m3333 = _mm_set1_epi16(0x3333);
    const __m128i m0f0f = _mm_set1_epi16(0x0F0F), m001f = _mm_set1_epi16(0x001F);
    const __m128i zero = _mm_setzero_si128();
    __m128i vectorEvents = zero;  // two 64-bit sums
    uint64_t singles = 0;         // ADDR_X words, twice
    alignas(16) uint16_t words[8];
    // Eight words per 16 bytes; movemask on 16-bit compares gives two bits per word, hence
    // block<2> and the halving of singles.
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i type = _mm_srli_epi16(v, evt3::kTypeShift);
        __m128i mask =
            _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi16(type, typeVect12), _mm_and_si128(v, mask12)),
                         _mm_and_si128(_mm_cmpeq_epi16(type, typeVect8), _mm_and_si128(v, mask8)));
        const uint32_t vectorBits = uint32_t(~_mm_movemask_epi8(_mm_cmpeq_epi16(mask, zero)) & 0xFFFF);
        const uint32_t xBits = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(type, typeAddrX)));
        const uint32_t timeBits = uint32_t(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(type, typeTimeLow), _mm_cmpeq_epi16(type, typeTimeHigh))));
        if (vectorBits) {
            // Per-lane bit count in four halving steps; lanes of other types hold 0, and the
            // result, at most 16, stays in the low byte.
            mask = _mm_sub_epi16(mask, _mm_and_si128(_mm_srli_epi16(mask, 1), m5555));
            mask = _mm_add_epi16(_mm_and_si128(mask, m3333), _mm_and_si128(_mm_srli_epi16(mask, 2), m3333));
            mask = _mm_and_si128(_mm_add_epi16(mask, _mm_srli_epi16(mask, 4)), m0f0f);
            mask = _mm_and_si128(_mm_add_epi16(mask, _mm_srli_epi16(mask, 8)), m001f);
            // sad against zero sums the eight bytes of each half into its 64-bit lane; the sums
            // are added to run.count once, after the loop.
            vectorEvents = _mm_add_epi64(vectorEvents, _mm_sad_epu8(mask, zero));
        }
        singles += bitCount(xBits);
        const uint32_t eventBits = xBits | vectorBits;
        // Only blocks with a time word are stored, so block can read their payloads; others just
        // mark the current time as used.
        if (timeBits) {
            _mm_store_si128(reinterpret_cast<__m128i*>(words), v);
            run.block<2>(words, eventBits, timeBits);
        } else {
            run.pending = run.pending || eventBits != 0;
        }
        p += 16;
    }
    run.count += singles / 2 + uint64_t(_mm_cvtsi128_si32(vectorEvents)) +
                 uint64_t(_mm_cvtsi128_si32(_mm_srli_si128(vectorEvents, 8)));
    countPortable(p, end, run);
}

// The vector mask of each word (0 for other types).
ORVANE_TARGET_AVX2 inline __m256i vectorMask(__m256i v, __m256i type)
{
    const __m256i typeVect12 = _mm256_set1_epi16(evt3::Vect12), typeVect8 = _mm256_set1_epi16(evt3::Vect8);
    const __m256i mask12 = _mm256_set1_epi16(evt3::kPayloadMask), mask8 = _mm256_set1_epi16(evt3::kVect8Mask);
    return _mm256_or_si256(
        _mm256_and_si256(_mm256_cmpeq_epi16(type, typeVect12), _mm256_and_si256(v, mask12)),
        _mm256_and_si256(_mm256_cmpeq_epi16(type, typeVect8), _mm256_and_si256(v, mask8)));
}

// The number of set bits of each byte.
ORVANE_TARGET_AVX2 inline __m256i bitsPerByte(__m256i m)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    // pshufb looks up within each 128-bit lane, so the bit counts of 0 to 15 appear once per lane;
    // the 16-bit shift by 4 brings each byte's high nibble down and the nibble mask drops bits
    // from the neighbouring byte.
    const __m256i bitsIn = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,  //
                                            0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    return _mm256_add_epi8(_mm256_shuffle_epi8(bitsIn, _mm256_and_si256(m, nibble)),
                           _mm256_shuffle_epi8(bitsIn, _mm256_and_si256(_mm256_srli_epi16(m, 4), nibble)));
}

// One bit per word, in word order, from two vectors of 16-bit lanes that are all ones or zero.
ORVANE_TARGET_AVX2 inline uint32_t wordBits(__m256i a, __m256i b)
{
    // packs_epi16 works per 128-bit lane, giving a0-7, b0-7, a8-15, b8-15; 0xD8 reorders the
    // quadwords to 0, 2, 1, 3, so movemask yields a0-15 then b0-15.
    return uint32_t(_mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(a, b), 0xD8)));
}

// Per 32 words: one bit per word for the event words and the time words.
ORVANE_TARGET_AVX2 void countAvx2(const uint8_t* p, const uint8_t* end, CountRun& run)
{
    const __m256i typeAddrX = _mm256_set1_epi16(evt3::AddrX), typeTimeLow = _mm256_set1_epi16(evt3::TimeLow);
    const __m256i typeTimeHigh = _mm256_set1_epi16(evt3::TimeHigh);
    const __m256i zero = _mm256_setzero_si256();
    __m256i vectorEvents = zero;  // four 64-bit sums
    uint64_t singles = 0;
    alignas(32) uint16_t words[32];
    while (end - p >= 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i typeA = _mm256_srli_epi16(a, evt3::kTypeShift),
                      typeB = _mm256_srli_epi16(b, evt3::kTypeShift);
        const __m256i maskA = vectorMask(a, typeA), maskB = vectorMask(b, typeB);
        // Byte counts of a and b are added before the sum; each byte is at most 8 + 8, so none
        // overflows.
        vectorEvents = _mm256_add_epi64(
            vectorEvents, _mm256_sad_epu8(_mm256_add_epi8(bitsPerByte(maskA), bitsPerByte(maskB)), zero));
        const uint32_t vectorBits =
            ~wordBits(_mm256_cmpeq_epi16(maskA, zero), _mm256_cmpeq_epi16(maskB, zero));
        const uint32_t xBits =
            wordBits(_mm256_cmpeq_epi16(typeA, typeAddrX), _mm256_cmpeq_epi16(typeB, typeAddrX));
        const uint32_t timeBits = wordBits(
            _mm256_or_si256(_mm256_cmpeq_epi16(typeA, typeTimeLow), _mm256_cmpeq_epi16(typeA, typeTimeHigh)),
            _mm256_or_si256(_mm256_cmpeq_epi16(typeB, typeTimeLow), _mm256_cmpeq_epi16(typeB, typeTimeHigh)));
        // One bit per word here, so ADDR_X words are counted once, unlike the SSE2 path.
        singles += uint64_t(_mm_popcnt_u32(xBits));
        const uint32_t eventBits = xBits | vectorBits;
        if (timeBits) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(words), a);
            _mm256_store_si256(reinterpret_cast<__m256i*>(words + 16), b);
            run.block<1>(words, eventBits, timeBits);
        } else {
            run.pending = run.pending || eventBits != 0;
        }
        p += 64;
    }
    alignas(32) uint64_t sums[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(sums), vectorEvents);
    run.count += singles + sums[0] + sums[1] + sums[2] + sums[3];
    countPortable(p, end, run);
}

#endif

}  // namespace

ScanKernel bestScanKernel()
{
#if defined(ORVANE_X86_64)
    return cpuHasAvx2() ? ScanKernel::Avx2 : ScanKernel::Sse2;
#else
    return ScanKernel::Portable;
#endif
}

void countEvt3Events(const uint8_t* p, const uint8_t* end, Evt3State& s, Evt3Count& out, ScanKernel kernel)
{
    // Drops a trailing odd byte so every kernel steps through whole words and lands exactly on
    // end.
    end = p + (size_t(end - p) & ~size_t(1));
    CountRun run(s, out);
    if (kernel == ScanKernel::Best) kernel = bestScanKernel();
#if defined(ORVANE_X86_64)
    // An Avx2 request without AVX2 on the processor goes to SSE2, as does any request but
    // Portable; off x86-64 every choice runs the portable loop.
    if (kernel == ScanKernel::Avx2 && cpuHasAvx2())
        countAvx2(p, end, run);
    else if (kernel != ScanKernel::Portable)
        countSse2(p, end, run);
    else
        countPortable(p, end, run);
#else
    countPortable(p, end, run);
#endif
    // save folds the events pending at the last time, so maxTime is right only after it.
    run.save(s, out);
}

}  // namespace orvane::detail
