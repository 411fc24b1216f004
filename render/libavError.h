#pragma once

#include <string>

namespace render {

// The text FFmpeg's libraries give for one of their error codes.
std::string libavError(int code);

}  // namespace render
