#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/openRecording.h"
#include "orvane/driver.h"

// The figures of a raw recording that a person asks about: encoding, sensor
// geometry (or what the events span), header, first and last time, event
// count, mean and peak event rate. Taking them decodes the whole file, so it
// runs on its own reader, off the GUI thread. No Qt: plain data and text.
struct RecordingSummary {
    // Rates are taken over windows of one frame period.
    static constexpr uint64_t kWindowUs = 33333;

    bool readable = false;  // the file is a raw recording
    bool complete = false;  // the pass over the events ran to the end (not cancelled)
    std::string error;      // why a recognised recording could not be read
    std::string encoding;
    uint32_t wordSizeBits = 0;
    uint16_t width = 0;  // from the header; 0 when it gives none
    uint16_t height = 0;
    unsigned maxX = 0;  // the events' reach, for a header without geometry
    unsigned maxY = 0;
    uint64_t dataSize = 0;  // bytes after the header
    std::map<std::string, std::string> header;
    uint64_t eventCount = 0;
    uint64_t decoded = 0;  // events the pass decoded
    uint64_t first = 0;    // microseconds
    uint64_t last = 0;
    double peakRate = 0;     // events per second
    uint64_t peakCount = 0;  // events in the peak window
    uint64_t peakSpan = kWindowUs;
    // An AEDAT 4 recording's event streams (ids, in the header's order) and
    // the one read; empty and -1 for the other formats.
    std::vector<int> eventStreams;
    int stream = -1;

    uint64_t duration() const { return last - first; }
    double meanRate() const;

    // Takes the figures with a reader of its own over the file at path.
    // cancel, when given, is read between windows: once it is set the pass
    // stops and the result is incomplete.
    static RecordingSummary of(const std::string& path, const std::atomic<bool>* cancel = nullptr);
    // The same with the recording opened with options (an AEDAT 4 stream, say).
    static RecordingSummary of(const std::string& path, const orvane::formats::OpenOptions& options,
                               const std::atomic<bool>* cancel = nullptr);
    // The same over a reader whose file was loaded and not read yet.
    static RecordingSummary of(orvane::DvsFileReader& reader, const std::atomic<bool>* cancel = nullptr);

    // "label:  value" lines, in the order they are listed.
    std::vector<std::pair<std::string, std::string>> fields() const;
};
