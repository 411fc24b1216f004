// DAT output: "% " header lines (with the geometry, and the first event's
// time as "time_offset_us", since the records keep 32-bit times from it),
// the CD type and size bytes, then 8-byte records.
#pragma once

#include "formats/EventWriter.h"
#include "formats/OutputFile.h"

namespace orvane::formats {

class DatWriter final : public EventWriter {
protected:
    bool begin(const std::string& temporaryPath, const WriterOptions& options) override;
    bool append(const Event2D* first, const Event2D* last) override;
    bool finish() override;
    void abandon() override { out.abandon(); }

private:
    OutputFile out;
    WriterOptions options;
    bool started = false;   // header written (at the first event, which gives the offset)
    uint64_t offset = 0;    // time of the first event
    uint64_t previous = 0;  // time of the last event written
    std::vector<uint8_t> buffer;
};

}  // namespace orvane::formats
