// Which recording format a file holds, from its first bytes (never from its
// name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::formats {

enum class RecordingFormat {
    Unknown,
    RawEvt,  // "% " header lines with EVT keys: the driver's raw reader
    Dat,
    Npy,
    Npz,
    Csv,
    Aedat4,
    Aedat3,
    Aedat2,
    Hdf5,
    EventStream,
};

// The format's name for messages ("AEDAT 4", "NumPy", ...).
const char* recordingFormatName(RecordingFormat format);

// Bytes read from the start of a file for detection.
constexpr size_t kDetectionBytes = size_t(1) << 16;

// The format of a file whose first `size` bytes (at most kDetectionBytes) are
// `head` and whose length is fileSize.
RecordingFormat detectRecordingFormat(const uint8_t* head, size_t size, uint64_t fileSize);

}  // namespace orvane::formats
