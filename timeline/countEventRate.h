#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include "timeline/EventRateBins.h"

namespace orvane {
class DvsFileReader;
}

// The event-rate pass: reads a loaded recording from its first event to its
// last, bin after bin, and counts the events of each bin. Only one short read
// of events is held at a time (at most 20 ms of the recording, about 64k
// events at its mean rate), never the recording's events.
//
// binDone(filled) is called after each bin with the number of bins counted so
// far. The pass stops between two reads once cancel is set and then returns
// false; true when every bin was counted.
bool countEventRate(orvane::DvsFileReader& reader, EventRateBins& bins, const std::atomic<bool>& cancel,
                    const std::function<void(size_t filled)>& binDone = {});
