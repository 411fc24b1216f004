// Writers of recordings, one per output format, for conversions and round
// trips. A file is written under a temporary name beside its final one and
// renamed when it is complete; a writer that fails or is dropped before
// close() leaves no file behind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/Aedat4Compression.h"
#include "orvane/driver.h"

namespace orvane::formats {

enum class OutputFormat { RawEvt3, Aedat4, Dat, Hdf5, Npy, Csv };

const char* outputFormatName(OutputFormat format);

struct WriterOptions {
    uint16_t width = 1280;  // geometry written where the format has a place for it
    uint16_t height = 720;
    Aedat4Compression compression = Aedat4Compression::Lz4;  // AEDAT 4 packets
};

class EventWriter {
public:
    virtual ~EventWriter();

    // Creates the temporary file and writes the format's header; false when
    // it cannot (error() says why).
    bool open(const std::string& path, const WriterOptions& options = {});
    // Appends events in timestamp order; false (error() says why) when one
    // cannot be expressed in the format or the file cannot be written.
    bool write(const Event2D* first, const Event2D* last);
    bool write(const std::vector<Event2D>& events)
    {
        return write(events.data(), events.data() + events.size());
    }
    // Completes the file and gives it its final name; false when anything failed.
    bool close();

    const std::string& error() const { return message; }

protected:
    virtual bool begin(const std::string& temporaryPath, const WriterOptions& options) = 0;
    virtual bool append(const Event2D* first, const Event2D* last) = 0;
    virtual bool finish() = 0;
    // Gives up the partly written file (the base class removes it).
    virtual void abandon() {}
    bool fail(const std::string& why);

private:
    void discard();

    std::string finalPath;
    std::string temporaryPath;
    std::string message;
    bool isOpen = false;
    bool failed = false;
};

std::unique_ptr<EventWriter> createEventWriter(OutputFormat format);

// Writes a whole recording; false with the reason in error on failure.
bool writeRecording(const std::string& path, OutputFormat format, const std::vector<Event2D>& events,
                    const WriterOptions& options = {}, std::string* error = nullptr);

}  // namespace orvane::formats
