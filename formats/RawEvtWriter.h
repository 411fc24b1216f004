// Raw EVT 3.0 output through the driver's public raw writer.
#pragma once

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
    RawFileWriter writer;
};

}  // namespace orvane::formats
