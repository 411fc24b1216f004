/*
 * Decodes one HDF5 deflate chunk. decode checks the format and inflates exactly one chunk into
 * plain with libdeflate's zlib decoder. convertElements then picks the integer type from the
 * element size and signedness. convert either converts in place or, for shuffled data, first
 * gathers 512-element blocks into a stack buffer, and convertContiguous turns each element into a
 * clamped time, a clamped coordinate, or a 0/1 polarity. An Hdf5DeflateChunk keeps its
 * decompressor and plain buffer from one call to the next.
 */
#include "formats/hdf5DeflateChunk.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace orvane::formats {
namespace {

// Element i of contiguous elements as a signed 64-bit value; unsigned
// 64-bit values beyond its range saturate, as the library's conversion to a
// 64-bit signed type does.
template <typename T>
int64_t elementAt(const uint8_t* bytes, size_t i)
{
    T v;
    // memcpy reads the element from bytes at any alignment.
    std::memcpy(&v, bytes + i * sizeof(T), sizeof v);
    if constexpr (std::is_same_v<T, uint64_t>)
        return v > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                 : int64_t(v);
    else
        return int64_t(v);
}

// Converts n contiguous elements.
template <typename T>
void convertContiguous(const uint8_t* in, size_t n, Hdf5Field field, int64_t offset, void* out)
{
    auto e = [in](size_t i) { return elementAt<T>(in, i); };
    switch (field) {
        case Hdf5Field::Time: {
            uint64_t* t = static_cast<uint64_t*>(out);
            for (size_t i = 0; i < n; ++i) {
                int64_t sum;
                // On overflow a positive offset gives INT64_MAX and a negative one gives 0; then
                // any sum at or below zero is stored as 0, e.g. value -20 with offset 10 gives 0.
                if (__builtin_add_overflow(e(i), offset, &sum)) sum = offset > 0 ? INT64_MAX : 0;
                t[i] = sum > 0 ? uint64_t(sum) : 0;
            }
            break;
        }
        case Hdf5Field::Coordinate: {
            uint16_t* c = static_cast<uint16_t*>(out);
            for (size_t i = 0; i < n; ++i) {
                const int64_t v = e(i);
                // Example: 70000 becomes 65535 and -3 becomes 0.
                c[i] = v < 0 ? 0 : v > 65535 ? 65535 : uint16_t(v);
            }
            break;
        }
        case Hdf5Field::Polarity: {
            uint8_t* p = static_cast<uint8_t*>(out);
            // Example: -1 and 0 give 0, while 2 gives 1.
            for (size_t i = 0; i < n; ++i) p[i] = e(i) > 0 ? 1 : 0;
            break;
        }
    }
}

// Gathers elements [first, first + n) of shuffled planes into `out` as
// contiguous elements of `Size` bytes.
template <size_t Size>
void unshuffle(const uint8_t* planes, size_t planeSize, size_t first, size_t n, uint8_t* out)
{
    size_t i = 0;
#ifdef __SSE2__
    // Only 8-byte elements take the vector path; smaller sizes and the last n % 16 elements use
    // the byte loop below.
    if constexpr (Size == 8) {
        // Sixteen elements at a time: a transpose of 8 x 16 bytes.
        for (; i + 16 <= n; i += 16) {
            __m128i a[8];
            for (size_t j = 0; j < 8; ++j)
                a[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes + j * planeSize + first + i));
            __m128i b[8], c[8];
            for (size_t j = 0; j < 8; j += 2) {
                // b[0] interleaves bytes 0 and 1 of elements 0-7, b[1] does the same for elements
                // 8-15, and b[2] to b[7] do likewise for byte pairs 2-3, 4-5 and 6-7.
                b[j] = _mm_unpacklo_epi8(a[j], a[j + 1]);
                b[j + 1] = _mm_unpackhi_epi8(a[j], a[j + 1]);
            }
            // c[0..3]: bytes 0-3 of elements 0-3, 4-7, 8-11, 12-15; c[4..7]: bytes 4-7.
            for (size_t h = 0; h < 2; ++h) {
                c[4 * h + 0] = _mm_unpacklo_epi16(b[4 * h + 0], b[4 * h + 2]);
                c[4 * h + 1] = _mm_unpackhi_epi16(b[4 * h + 0], b[4 * h + 2]);
                c[4 * h + 2] = _mm_unpacklo_epi16(b[4 * h + 1], b[4 * h + 3]);
                c[4 * h + 3] = _mm_unpackhi_epi16(b[4 * h + 1], b[4 * h + 3]);
            }
            __m128i* to = reinterpret_cast<__m128i*>(out + i * 8);
            for (size_t q = 0; q < 4; ++q) {
                // Pairing bytes 0-3 with bytes 4-7 gives whole elements: the low unpack yields
                // elements 4q and 4q+1, the high one yields 4q+2 and 4q+3.
                _mm_storeu_si128(to + 2 * q, _mm_unpacklo_epi32(c[q], c[4 + q]));
                _mm_storeu_si128(to + 2 * q + 1, _mm_unpackhi_epi32(c[q], c[4 + q]));
            }
        }
    }
#endif
    // Byte j of element k lies at planes[j * planeSize + k].
    for (; i < n; ++i)
        for (size_t j = 0; j < Size; ++j) out[i * Size + j] = planes[j * planeSize + first + i];
}

template <typename T>
void convert(const uint8_t* in, bool shuffled, size_t planeSize, size_t n, Hdf5Field field, int64_t offset,
             void* out)
{
    // Shuffling one-byte elements leaves their bytes unchanged, so no gathering is needed.
    if (!shuffled || sizeof(T) == 1) return convertContiguous<T>(in, n, field, offset, out);
    // Unshuffled a block at a time into a buffer that stays in the cache.
    constexpr size_t kBlock = 512;
    // At most 512 * 8 = 4096 bytes on the stack.
    alignas(16) uint8_t block[kBlock * sizeof(T)];
    const size_t outSize = hdf5FieldSize(field);
    for (size_t first = 0; first < n; first += kBlock) {
        const size_t m = std::min(kBlock, n - first);
        unshuffle<sizeof(T)>(in, planeSize, first, m, block);
        // The output advances by the converted field's size, not by the stored element's size.
        convertContiguous<T>(block, m, field, offset, static_cast<uint8_t*>(out) + first * outSize);
    }
}

// Converts n elements of the format at `in` (planes of planeSize bytes when shuffled).
void convertElements(const uint8_t* in, bool shuffled, size_t planeSize, size_t n,
                     const Hdf5ChunkFormat& format, Hdf5Field field, int64_t timeOffset, void* out)
{
    // The key is twice the size plus 1 when signed, e.g. signed 4-byte gives 9; other sizes write
    // nothing.
    switch (format.elementSize * 2 + (format.isSigned ? 1 : 0)) {
        case 2:
            return convert<uint8_t>(in, shuffled, planeSize, n, field, timeOffset, out);
        case 3:
            return convert<int8_t>(in, shuffled, planeSize, n, field, timeOffset, out);
        case 4:
            return convert<uint16_t>(in, shuffled, planeSize, n, field, timeOffset, out);
        case 5:
            return convert<int16_t>(in, shuffled, planeSize, n, field, timeOffset, out);
        case 8:
            return convert<uint32_t>(in, shuffled, planeSize, n, field, timeOffset, out);
        case 9:
            return convert<int32_t>(in, shuffled, planeSize, n, field, timeOffset, out);
        case 16:
            return convert<uint64_t>(in, shuffled, planeSize, n, field, timeOffset, out);
        case 17:
            return convert<int64_t>(in, shuffled, planeSize, n, field, timeOffset, out);
        default:
            break;
    }
}

}  // namespace

size_t hdf5FieldSize(Hdf5Field field)
{
    switch (field) {
        case Hdf5Field::Time:
            return sizeof(uint64_t);
        case Hdf5Field::Coordinate:
            return sizeof(uint16_t);
        case Hdf5Field::Polarity:
            return sizeof(uint8_t);
    }
    return 0;
}

void convertHdf5Elements(const uint8_t* elements, size_t n, const Hdf5ChunkFormat& format, Hdf5Field field,
                         int64_t timeOffset, void* out)
{
    // The input is contiguous, so the plane size is not used.
    convertElements(elements, false, 0, n, format, field, timeOffset, out);
}

void Hdf5DeflateChunk::Free::operator()(libdeflate_decompressor* d) const
{
    libdeflate_free_decompressor(d);
}

// The allocation can fail and leave inflater null, which decode reports.
Hdf5DeflateChunk::Hdf5DeflateChunk() : inflater(libdeflate_alloc_decompressor()) {}

Hdf5DeflateChunk::~Hdf5DeflateChunk() = default;

bool Hdf5DeflateChunk::decode(const uint8_t* raw, size_t rawSize, const Hdf5ChunkFormat& format, size_t n,
                              Hdf5Field field, int64_t timeOffset, void* out, std::string& error)
{
    const size_t size = format.elementSize;
    const uint64_t chunkElements = format.chunkElements;
    // Only sizes of 1, 2, 4 or 8 pass: nonzero, at most 8, and with no bits shared with size - 1.
    // The last test keeps chunkElements * size from overflowing below.
    if (size == 0 || size > 8 || (size & (size - 1)) || n > chunkElements ||
        chunkElements > std::numeric_limits<size_t>::max() / size) {
        error = "unsupported chunk format";
        return false;
    }
    if (!inflater) {
        error = "out of memory for the inflater";
        return false;
    }
    const size_t bytes = size_t(chunkElements) * size;
    // Grown only: its bytes are all written by the inflater.
    if (plain.size() < bytes) plain.resize(bytes);
    // Exactly one chunk's bytes, no more and no fewer.
    const libdeflate_result result =
        libdeflate_zlib_decompress(inflater.get(), raw, rawSize, plain.data(), bytes, nullptr);
    // Any other result, such as LIBDEFLATE_INSUFFICIENT_SPACE, means the stream inflates to more
    // than one chunk.
    if (result != LIBDEFLATE_SUCCESS) {
        error = result == LIBDEFLATE_BAD_DATA       ? "a corrupt deflate stream"
                : result == LIBDEFLATE_SHORT_OUTPUT ? "a deflate stream shorter than its chunk"
                                                    : "a deflate stream longer than its chunk";
        return false;
    }
    // The planes span the whole chunk even when fewer elements are wanted: with 1000 8-byte
    // elements and n = 300, plane j still starts at byte j * 1000.
    convertElements(plain.data(), format.shuffled, size_t(chunkElements), n, format, field, timeOffset, out);
    return true;
}

}  // namespace orvane::formats
