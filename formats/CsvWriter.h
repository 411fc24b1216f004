// CSV output: a "t,x,y,p" header line, then one event per line, times in
// microseconds.
#pragma once

#include "formats/EventWriter.h"
#include "formats/OutputFile.h"

namespace orvane::formats {

class CsvWriter final : public EventWriter {
protected:
    bool begin(const std::string& temporaryPath, const WriterOptions& options) override;
    bool append(const Event2D* first, const Event2D* last) override;
    bool finish() override;
    void abandon() override { out.abandon(); }

private:
    OutputFile out;
    std::string text;
};

}  // namespace orvane::formats
