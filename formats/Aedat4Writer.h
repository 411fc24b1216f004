// AEDAT 4 output: the version line, an IOHeader naming one event stream
// (id 0) with the geometry, event packets of about 10 ms (at most 32768
// events) compressed one frame each, and at the end the data table, whose
// position is then written into the header.
#pragma once

#include <vector>

#include "formats/EventWriter.h"
#include "formats/OutputFile.h"

namespace orvane::formats {

class Aedat4Writer final : public EventWriter {
protected:
    bool begin(const std::string& temporaryPath, const WriterOptions& options) override;
    bool append(const Event2D* first, const Event2D* last) override;
    bool finish() override;
    void abandon() override { out.abandon(); }

private:
    struct Entry {
        int64_t payload;
        int32_t size;
        int64_t count;
        int64_t first;
        int64_t last;
    };
    bool flushPacket();

    OutputFile out;
    Aedat4Compression compression = Aedat4Compression::Lz4;
    std::vector<uint8_t> header;   // the size-prefixed IOHeader as written
    uint64_t tablePositionAt = 0;  // file offset of its dataTablePosition
    std::vector<Event2D> packet;   // events of the packet being filled
    std::vector<Entry> table;
    std::vector<uint8_t> compressed;
};

}  // namespace orvane::formats
