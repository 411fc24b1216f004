#pragma once

#include <string>

namespace render {

// A name beside `path` (same folder, so that the final rename stays on one
// file system) that no other export uses: hidden, with this process's id and
// a counter, ending in `path`'s extension so that a video library still
// picks the container from it.
std::string temporaryPathBeside(const std::string& path);

}  // namespace render
