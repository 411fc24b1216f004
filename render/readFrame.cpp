#include "render/readFrame.h"

#include <algorithm>
#include <limits>

namespace render {

std::shared_ptr<std::vector<orvane::Event2D>> readFrame(orvane::DvsFileReader& reader, uint64_t spanUs,
                                                        uint64_t accumulationUs, uint64_t recordingStartUs)
{
    if (accumulationUs == spanUs) {
        return reader.readNextSlice(spanUs);
    }
    const uint64_t from = reader.getCurrentTimestamp();
    const uint64_t end = spanUs > std::numeric_limits<uint64_t>::max() - from
                             ? std::numeric_limits<uint64_t>::max()
                             : from + spanUs;
    const uint64_t reach = end > recordingStartUs ? end - recordingStartUs : 0;
    const uint64_t windowStart = end - std::min(accumulationUs, reach);
    if (windowStart >= end || !reader.seekTime(windowStart)) {
        return nullptr;  // the window starts after the last event
    }
    return reader.readNextSlice(end - windowStart);
}

}  // namespace render
