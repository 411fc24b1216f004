/*
 * Works out a frame's accumulation window back from its end, clipped to the recording start, and
 * reads it with at most one seek and one slice.
 */
#include "render/readFrame.h"

#include <algorithm>
#include <limits>

namespace render {

std::shared_ptr<std::vector<orvane::Event2D>> readFrame(orvane::DvsFileReader& reader, uint64_t fromUs,
                                                        uint64_t spanUs, uint64_t accumulationUs,
                                                        uint64_t recordingStartUs)
{
    // The end saturates at the largest uint64_t instead of wrapping when fromUs + spanUs
    // overflows.
    const uint64_t end = spanUs > std::numeric_limits<uint64_t>::max() - fromUs
                             ? std::numeric_limits<uint64_t>::max()
                             : fromUs + spanUs;
    const uint64_t reach = end > recordingStartUs ? end - recordingStartUs : 0;
    // The window is at least 1 us and no longer than the time since the recording start: end
    // 34333, start 1000 and accumulation 100000 give a window from 1000.
    const uint64_t windowStart = end - std::min(std::max<uint64_t>(accumulationUs, 1), reach);
    // Only a frame that ends at or before the recording's start gets an empty window.
    if (windowStart >= end) {
        return nullptr;
    }
    if (windowStart != reader.getCurrentTimestamp() && !reader.seekTime(windowStart)) {
        return nullptr;  // the window starts after the last event
    }
    return reader.readNextSlice(end - windowStart);
}

std::shared_ptr<std::vector<orvane::Event2D>> readFrame(orvane::DvsFileReader& reader, uint64_t spanUs,
                                                        uint64_t accumulationUs, uint64_t recordingStartUs)
{
    return readFrame(reader, reader.getCurrentTimestamp(), spanUs, accumulationUs, recordingStartUs);
}

}  // namespace render
