#pragma once

#include <string>

#include "formats/detectRecordingFormat.h"

// The recording format of the file at path, from its first bytes (Unknown
// when it cannot be read). Quick: the file is not loaded.
orvane::formats::RecordingFormat recordingFormatOf(const std::string& path);
