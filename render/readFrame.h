#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "orvane/driver.h"

namespace render {

// Reads the next frame of a recording through the public reader API.
//
// The reader's position is the end of the previous frame; the frame ends
// `spanUs` later and holds the events of its last `accumulationUs` (clipped to
// the recording's start). A window equal to the span is one readNextSlice, as
// plain playback reads; any other window is a seek to its start (through the
// index: the rest of the span is never decoded) and one slice. Either way the
// reader ends at the frame's end. Null at the end of the recording.
std::shared_ptr<std::vector<orvane::Event2D>> readFrame(orvane::DvsFileReader& reader, uint64_t spanUs,
                                                        uint64_t accumulationUs, uint64_t recordingStartUs);

}  // namespace render
