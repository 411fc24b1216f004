#pragma once

#include <string>

struct AVFormatContext;

namespace render {

// Pieces shared by the writers that store their files through FFmpeg's
// muxers (libavformat).

// The text FFmpeg's libraries give for one of their error codes.
std::string libavError(int code);

// Closes `container` and frees it (null afterwards); with `complete` it first
// writes the trailer (the index). Returns the first error on the way (a
// failed write the file's I/O context remembers among them), or 0.
int closeOutput(AVFormatContext*& container, bool complete);

}  // namespace render
