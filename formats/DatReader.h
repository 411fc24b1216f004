// Reader of DAT event files: "% " header lines, optionally the event type and
// size bytes, then 8-byte records (u32 time, u32 packed x/y/polarity). The
// 32-bit times are unwrapped; seeks are binary searches over the records.
#pragma once

#include <string>
#include <vector>

#include "formats/DatHeader.h"
#include "formats/IndexedEventReader.h"
#include "formats/MappedFile.h"

namespace orvane::formats {

class DatReader final : public IndexedEventReader {
public:
    explicit DatReader(std::string path);

protected:
    bool load(std::string& error) override;
    size_t decode(uint64_t& index, size_t n, Event2D* out) override;
    uint64_t timeAt(uint64_t index) override;
    size_t batchRecords() const override { return 16384; }

private:
    // Wraps of the 32-bit time before the record.
    uint64_t wrapsBefore(uint64_t index) const;

    std::string path;
    MappedFile file;
    DatHeader header;
    const uint8_t* records = nullptr;
    std::vector<uint64_t> wrapStarts;  // first record after each wrap of the time
    uint64_t offset = 0;               // added to every time (the header's time_offset_us)
};

}  // namespace orvane::formats
