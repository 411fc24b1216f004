// NumPy output: a version 1.0 header for records t <i8, x <i2, y <i2, p u1
// padded to 16 bytes, then the records. The shape is written again, in the
// same header room, when the count is known.
#pragma once

#include "formats/EventWriter.h"
#include "formats/OutputFile.h"

namespace orvane::formats {

class NpyWriter final : public EventWriter {
protected:
    bool begin(const std::string& temporaryPath, const WriterOptions& options) override;
    bool append(const Event2D* first, const Event2D* last) override;
    bool finish() override;
    void abandon() override { out.abandon(); }

private:
    OutputFile out;
    uint64_t count = 0;
    std::vector<uint8_t> buffer;
};

// The header of such a file with that many records (a multiple of 64 bytes).
std::string npyEventHeader(uint64_t count);

}  // namespace orvane::formats
