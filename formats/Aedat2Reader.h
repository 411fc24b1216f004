// Reader of AEDAT 2.0 files: "#" header lines (the chip class in
// "# AEChip:"), then 8-byte big-endian records (i32 address, i32 time in
// us). Only polarity events are read; the address layout is the chip's
// (DVS128: x bits 1-7, y bits 8-14, external events bit 15; DAVIS: x bits
// 12-21, y bits 22-30, APS and IMU words bit 31, external events bits
// 11-10 = 01 or 11), other words are skipped and counted. y counts from the
// bottom of the sensor: it is flipped to count from the top. The size comes
// from the chip's name, else the events' extent; the 32-bit times are
// unwrapped. Seeks are binary searches over the records.
#pragma once

#include <string>
#include <vector>

#include "formats/IndexedEventReader.h"
#include "formats/MappedFile.h"

namespace orvane::formats {

class Aedat2Reader final : public IndexedEventReader {
public:
    explicit Aedat2Reader(std::string path);

protected:
    bool load(std::string& error) override;
    size_t decode(uint64_t& index, size_t n, Event2D* out) override;
    uint64_t timeAt(uint64_t index) override;

private:
    enum class Layout { Dvs128, Davis };
    // Wraps of the 32-bit time before the record.
    uint64_t wrapsBefore(uint64_t index) const;

    std::string path;
    MappedFile file;
    const uint8_t* records = nullptr;
    Layout layout = Layout::Davis;
    uint16_t flipHeight = 0;           // y = flipHeight - 1 - stored y
    std::vector<uint64_t> wrapStarts;  // first record after each wrap of the time
};

}  // namespace orvane::formats
