#pragma once

#include <cstdint>
#include <string>

namespace render {

// The last step of a video writer: reads the finished file at `temporary`
// back and checks that it holds `frames` frames (the video libraries do
// not report every failed write: a full disk shows here), then gives it the
// chosen name. On failure the file is removed and `error` says why.
bool finishVideoFile(const std::string& temporary, const std::string& chosen, uint64_t frames,
                     std::string& error);

// Gives finished output at `temporary` the chosen name, replacing a file or
// an empty folder of that name; on failure `temporary` is left as it is and
// `error` says why.
bool moveToChosenName(const std::string& temporary, const std::string& chosen, std::string& error);

}  // namespace render
