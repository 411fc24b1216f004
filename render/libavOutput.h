#pragma once

#include <string>

struct AVFormatContext;

namespace render {

// Pieces shared by the writers that store their files through FFmpeg's
// muxers (libavformat).

// The text FFmpeg's libraries give for one of their error codes.
std::string libavError(int code);

// Closes `container` and frees it (null afterwards); with `complete` it first
// writes the trailer (the index). False when that fails (a failed write the
// file's I/O context remembers among the causes); `error`, if still empty,
// then says why, naming `path`.
bool closeOutput(AVFormatContext*& container, bool complete, const std::string& path, std::string& error);

}  // namespace render
