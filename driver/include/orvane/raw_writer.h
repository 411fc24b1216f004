// Writing raw event files (EVT 3.0, and EVT 2.0 / EVT 2.1 for tests and tools).
//
// Recordings made by a camera use the same writer. A file written here opens
// with DvsFileReader::createFileReader and reads back the same events, in the
// same order, with the same timestamps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orvane/driver.h"

namespace orvane {

// The encodings the writer produces. Evt21Legacy is EVT 2.1 with the
// "endianness=legacy" word layout.
enum class RawEncoding { Evt3, Evt2, Evt21, Evt21Legacy };

// Streaming writer: a header, then runs of events in timestamp order.
//
// Events are expected in timestamp order. Small steps back in time (less than
// the encoding's half time-high range) are kept as they are; a larger step back
// cannot be expressed and such an event is written with the current time.
// Events with x or y above 2047 cannot be expressed and are skipped; both are
// counted and make close() report failure.
class ORVANE_DRIVER_API RawFileWriter {
public:
    RawFileWriter();
    ~RawFileWriter();  // closes the file if it is still open
    RawFileWriter(const RawFileWriter&) = delete;
    RawFileWriter& operator=(const RawFileWriter&) = delete;

    // Creates (truncates) the file and writes the header. extraHeader adds
    // "% key value" lines (for example {"serial_number", "ORV-0001"}).
    // False when the file cannot be created; error() then says why.
    bool open(const std::string& path, RawEncoding encoding = RawEncoding::Evt3, uint16_t width = 1280,
              uint16_t height = 720,
              const std::vector<std::pair<std::string, std::string>>& extraHeader = {});
    bool isOpen() const;
    // Appends one run of events.
    void write(const Event2D* first, const Event2D* last);
    void write(const std::vector<Event2D>& events) { write(events.data(), events.data() + events.size()); }
    // Writes out everything buffered and closes the file. True when every
    // event was written exactly and the file was written and closed without error.
    bool close();
    // Why the last open/write/close failed (empty when nothing failed).
    std::string error() const;
    // Events written so far, and events that could not be expressed.
    uint64_t eventsWritten() const;
    uint64_t eventsAltered() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Writes a whole EVT 3.0 file with the given events (in timestamp order).
// True on success.
ORVANE_DRIVER_API bool writeRawFile(const std::string& path, const std::vector<Event2D>& events,
                                    uint16_t width = 1280, uint16_t height = 720);
// The same in any of the writer's encodings.
ORVANE_DRIVER_API bool writeRawFile(const std::string& path, const std::vector<Event2D>& events,
                                    RawEncoding encoding, uint16_t width = 1280, uint16_t height = 720);

// The binary words (no header) that encode the events, for building inputs in
// tests and benchmarks.
ORVANE_DRIVER_API std::string encodeRawEvents(const std::vector<Event2D>& events, RawEncoding encoding);
// The header text the writer puts in front of the words.
ORVANE_DRIVER_API std::string makeRawHeader(
    RawEncoding encoding, uint16_t width, uint16_t height,
    const std::vector<std::pair<std::string, std::string>>& extraHeader = {});

}  // namespace orvane
