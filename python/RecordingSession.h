// A recording opened for Python, without Python: the reader of any format,
// its figures, and reads that hand out blocks of event records whose memory
// the caller then owns (a NumPy array keeps the block's owner alive). Not
// thread-safe: the module holds one lock per recording around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/openRecording.h"
#include "orvane/driver.h"
#include "python/RecordBuffer.h"
#include "python/eventRecords.h"
#include "sources/RecordingSummary.h"

namespace orvane::python {

// Records and whatever keeps their memory alive.
struct RecordBlock {
    std::shared_ptr<void> owner;
    EventRecord* records = nullptr;
    size_t count = 0;
};

// Why a recording could not be opened.
struct OpenFailure {
    enum Kind { NotFound, IsDirectory, NoPermission, NotRecording };
    Kind kind;
    std::string message;
};

class RecordingSession {
public:
    // Opens and loads the recording at path (aedat4Stream: an AEDAT 4 event
    // stream id, -1 for the first). Throws OpenFailure.
    RecordingSession(const std::string& path, int aedat4Stream);

    const std::string& path() const { return filePath; }
    uint16_t width() const { return sensorWidth; }
    uint16_t height() const { return sensorHeight; }
    const std::string& formatName() const { return format; }
    uint64_t startUs() const { return start; }
    uint64_t endUs() const { return end; }
    uint64_t eventCount() const { return count; }
    // Encoding, word size, data size and the header's keys.
    const RawEventStreamFormat& streamFormat() const { return stream; }
    uint64_t dataSize() const { return bytes; }

    // The events of [from, to) in file order, in one block allocated once
    // for them; the read position moves to `to` (unchanged when `from` lies
    // beyond the last event).
    RecordBlock read(uint64_t from, uint64_t to);
    // The events of the next window of durationUs from the read position
    // (empty for a quiet window); false past the last event. The block is the
    // reader's own slice, converted where it lies.
    bool nextSlice(uint64_t durationUs, RecordBlock& block);
    // Up to n events from the read position; false at the end. Filled from
    // the reader's slices; what a chunk leaves of the last one comes first
    // in the next chunk or slice.
    bool nextChunk(uint32_t n, RecordBlock& block);
    // Moves the read position to the first event at or after t; false (the
    // position unchanged) beyond the last event.
    bool seek(uint64_t t);
    // The read position, microseconds.
    uint64_t position() const { return current; }
    // The figures of the viewer's recording information (and orvane-raw
    // info), peak rate included, taken by decoding the whole recording with
    // a reader of its own: the read position stays.
    RecordingSummary summary() const;

private:
    std::unique_ptr<DvsFileReader> reader;
    std::shared_ptr<RecordBufferPool> buffers = std::make_shared<RecordBufferPool>();
    std::string filePath;
    int aedat4StreamId = -1;
    std::string format;
    RawEventStreamFormat stream;
    uint16_t sensorWidth = 0;
    uint16_t sensorHeight = 0;
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t count = 0;
    uint64_t bytes = 0;
    uint64_t current = 0;
    // Window of the reader's slices behind chunks and read(): about
    // kStepEvents events at the mean rate.
    uint64_t stepUs = 1;
    // Events the reader gave beyond the last chunk, in file order before
    // everything it has yet to give: the next chunk or slice starts with them.
    std::shared_ptr<std::vector<Event2D>> ahead;
    size_t aheadAt = 0;
};

}  // namespace orvane::python
