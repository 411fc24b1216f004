#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "orvane/driver.h"

namespace render {

// Reads one frame of a recording through the public reader API.
//
// The frame starts at `fromUs` (the end of the previous frame), ends `spanUs`
// later and holds the events of its last `accumulationUs` (clipped to the
// recording's start). When the window starts where the reader stands (frames
// that tile the recording, read in sequence) it is one readNextSlice, as plain
// playback reads; otherwise it is a seek to the window's start (through the
// index: the rest of the span is never decoded) and one slice. The reader
// ends at the frame's end. Null at the end of the recording.
std::shared_ptr<std::vector<orvane::Event2D>> readFrame(orvane::DvsFileReader& reader, uint64_t fromUs,
                                                        uint64_t spanUs, uint64_t accumulationUs,
                                                        uint64_t recordingStartUs);

// The same from where the reader stands.
std::shared_ptr<std::vector<orvane::Event2D>> readFrame(orvane::DvsFileReader& reader, uint64_t spanUs,
                                                        uint64_t accumulationUs, uint64_t recordingStartUs);

}  // namespace render
