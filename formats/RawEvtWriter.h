// Raw EVT 3.0 output through the driver's public raw writer. Times start at
// zero; the first event's time goes to the header line "time_offset_us",
// which openRecording adds back (TimeOffsetReader.h).
#pragma once

#include <vector>

#include "formats/EventWriter.h"
#include "orvane/raw_writer.h"

namespace orvane::formats {

class RawEvtWriter final : public EventWriter {
protected:
    bool begin(const std::string& temporaryPath, const WriterOptions& options) override;
    bool append(const Event2D* first, const Event2D* last) override;
    bool finish() override;
    void abandon() override { writer.close(); }

private:
    bool openAt(uint64_t offset);

    RawFileWriter writer;
    std::string path;
    WriterOptions options;
    uint64_t offset = 0;
    std::vector<Event2D> shifted;
};

}  // namespace orvane::formats
