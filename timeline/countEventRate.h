#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

#include "timeline/EventRateBins.h"

namespace orvane {
class DvsFileReader;
}

// The event-rate pass: reads a loaded recording from its first event to its
// last and counts the events of each bin. Only one read of events is held at
// a time (at most a frame period of the recording, about a million events at
// its mean rate), never the recording's events.
//
// readDone(filled) is called after a read that completed bins, with the
// number of leading bins counted so far; the last call says all of them. The
// pass stops between two reads once cancel is set and then returns false;
// true when every bin was counted.
bool countEventRate(orvane::DvsFileReader& reader, EventRateBins& bins, const std::atomic<bool>& cancel,
                    const std::function<void(size_t filled)>& readDone = {});
