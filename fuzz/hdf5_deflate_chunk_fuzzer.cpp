// Fuzzes the inflation of one deflated HDF5 chunk (formats/hdf5DeflateChunk):
// the first bytes choose the element format, the chunk's element count, the
// elements wanted and the field; the rest is the stored chunk.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/hdf5DeflateChunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5) return 0;
    using namespace orvane::formats;
    Hdf5ChunkFormat format;
    format.elementSize = 1u << (data[0] & 3);
    format.isSigned = data[0] & 4;
    format.shuffled = data[0] & 8;
    format.chunkElements = 1 + (uint64_t(data[1]) | uint64_t(data[2]) << 8);
    const size_t n = size_t(format.chunkElements * data[3] / 255);
    const Hdf5Field fields[4] = {Hdf5Field::Time, Hdf5Field::Coordinate, Hdf5Field::Polarity,
                                 Hdf5Field::Time};
    const Hdf5Field field = fields[(data[0] >> 4) & 3];
    const int64_t offset = (data[0] & 64) ? INT64_MAX - int64_t(data[4]) : -int64_t(data[4]);
    std::vector<uint8_t> out(n * hdf5FieldSize(field) + 1);
    Hdf5DeflateChunk chunk;
    std::string error;
    // Twice: the second call reuses the first one's buffers.
    for (int i = 0; i < 2; ++i) chunk.decode(data + 5, size - 5, format, n, field, offset, out.data(), error);
    return 0;
}
