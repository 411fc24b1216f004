// Compression of AEDAT 4 packets: one LZ4 frame or one Zstd frame per packet
// (or none), through the libraries' streaming APIs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane::formats {

// The IOHeader's compression values.
enum class Aedat4Compression : int32_t { None = 0, Lz4 = 1, Lz4High = 2, Zstd = 3, ZstdHigh = 4 };

const char* aedat4CompressionName(Aedat4Compression c);

class Aedat4Decompressor {
public:
    Aedat4Decompressor();
    ~Aedat4Decompressor();
    Aedat4Decompressor(const Aedat4Decompressor&) = delete;
    Aedat4Decompressor& operator=(const Aedat4Decompressor&) = delete;

    // Decompresses one frame into the first `produced` bytes of out, which
    // only grows (so that a buffer reused for every packet is not cleared
    // each time). False, with the reason in error, when the bytes are not one
    // whole frame or would decompress to more than maxOut bytes.
    bool decompress(Aedat4Compression c, const uint8_t* in, size_t size, std::vector<uint8_t>& out,
                    size_t& produced, size_t maxOut, std::string& error);

private:
    struct Contexts;
    std::unique_ptr<Contexts> contexts;
};

// Compresses the bytes into one frame (a copy for None); false on failure.
bool aedat4Compress(Aedat4Compression c, const uint8_t* in, size_t size, std::vector<uint8_t>& out);

}  // namespace orvane::formats
