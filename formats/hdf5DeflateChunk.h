// One chunk of a 1-D HDF5 integer dataset stored with the deflate filter
// (after the shuffle filter or not), turned into the values the event
// decoding uses, without the HDF5 library: the bytes HDF5 keeps on disk for
// the chunk are inflated (zlib stream, checksum checked), the bytes of each
// element gathered back from their planes when shuffled, and the integers
// converted as the library converts them (out of range values saturate).
// Hdf5Reader reads the raw chunks and hands them to its threads this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct libdeflate_decompressor;

namespace orvane::formats {

// How the elements of a dataset are stored: little-endian integers of
// 1, 2, 4 or 8 bytes, `chunkElements` to a chunk.
struct Hdf5ChunkFormat {
    uint32_t elementSize = 0;
    bool isSigned = false;
    bool shuffled = false;
    uint64_t chunkElements = 0;
};

// What the values of a dataset become.
enum class Hdf5Field {
    Time,        // uint64_t: the value plus the time offset, negative ones 0
    Coordinate,  // uint16_t: clamped to [0, 65535]
    Polarity,    // uint8_t: 1 for a value above 0, else 0
};

// Bytes of one converted value of the field.
size_t hdf5FieldSize(Hdf5Field field);

// Converts n little-endian integers of the format (contiguous, not
// shuffled) into n values of the field at out.
void convertHdf5Elements(const uint8_t* elements, size_t n, const Hdf5ChunkFormat& format, Hdf5Field field,
                         int64_t timeOffset, void* out);

// Inflates, unshuffles and converts one chunk. raw/rawSize: the chunk's
// stored bytes; the first n elements go to out (n at most the chunk's
// elements). plain: scratch reused between calls. False, with the reason,
// when the bytes are not a valid deflate stream of exactly one chunk.
class Hdf5DeflateChunk {
public:
    Hdf5DeflateChunk();
    ~Hdf5DeflateChunk();
    Hdf5DeflateChunk(const Hdf5DeflateChunk&) = delete;
    Hdf5DeflateChunk& operator=(const Hdf5DeflateChunk&) = delete;

    bool decode(const uint8_t* raw, size_t rawSize, const Hdf5ChunkFormat& format, size_t n, Hdf5Field field,
                int64_t timeOffset, void* out, std::string& error);

private:
    struct Free {
        void operator()(libdeflate_decompressor* d) const;
    };
    std::unique_ptr<libdeflate_decompressor, Free> inflater;
    std::vector<uint8_t> plain;  // the inflated chunk
};

}  // namespace orvane::formats
