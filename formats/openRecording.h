// Opens a recording of any format the viewer reads, choosing the reader by
// the file's content: raw EVT files go to the driver's
// DvsFileReader::createFileReader, the others to the readers of this
// library.
#pragma once

#include <memory>
#include <string>

#include "formats/detectRecordingFormat.h"
#include "orvane/driver.h"

namespace orvane::formats {

struct OpenOptions {
    int aedat4Stream = -1;  // AEDAT 4 event stream id; -1: the first event stream
};

struct OpenedRecording {
    std::unique_ptr<DvsFileReader> reader;  // loaded; empty when the file cannot be opened
    RecordingFormat format = RecordingFormat::Unknown;
    std::string error;  // why reader is empty, for the user
};

// Opens and loads the recording at path.
OpenedRecording openRecording(const std::string& path, const OpenOptions& options = {});

}  // namespace orvane::formats
