// Reader of NumPy .npy event arrays, memory-mapped: structured records with
// fields named t/ts/timestamp, x, y and p/pol/polarity (any order, widths,
// byte orders, padding), or plain N x 4 matrices in t, x, y, p column order
// (C or Fortran order). Float times are seconds.
#pragma once

#include <string>

#include "formats/IndexedEventReader.h"
#include "formats/MappedFile.h"
#include "formats/NpyHeader.h"

namespace orvane::formats {

class NpyReader final : public IndexedEventReader {
public:
    explicit NpyReader(std::string path);

protected:
    bool load(std::string& error) override;
    size_t decode(uint64_t& index, size_t n, Event2D* out) override;
    uint64_t timeAt(uint64_t index) override;
    size_t batchRecords() const override { return 16384; }

private:
    // Where one of t, x, y, p lives: record i's value is at offset + i * stride.
    struct Column {
        uint64_t offset = 0;
        uint64_t stride = 0;
        NpyType type;
    };
    enum Role { T, X, Y, P };

    uint64_t timeOf(const uint8_t* base, uint64_t i) const;

    std::string path;
    MappedFile file;
    NpyHeader header;
    const uint8_t* data = nullptr;
    Column columns[4];
    bool fastLayout = false;  // t <i8 at 0, x and y 2-byte LE at 8 and 10, p one byte at 12, 16-byte records
};

}  // namespace orvane::formats
