// Reuse of slice vectors: a vector handed out through a shared pointer comes
// back here when its last owner lets it go, so the next slice is written to
// memory that is already mapped.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "orvane/driver.h"

namespace orvane::detail {

class SlicePool : public std::enable_shared_from_this<SlicePool> {
public:
    using Slice = std::vector<Event2D>;

    // Fills the pool with vectors with room for `events` events, the first
    // `written` of them (at most `events`) written, so that the slices after
    // an open are written to memory that is already mapped and never move.
    void prepare(size_t events, size_t written);
    // A vector to fill; it may hold old events, which the sink overwrites.
    std::unique_ptr<Slice> acquire();
    // Hands a filled vector out; it returns to the pool (if the pool still
    // exists and is not full) when the last shared owner releases it.
    std::shared_ptr<Slice> share(std::unique_ptr<Slice> slice);

private:
    void giveBack(Slice* slice);

    static constexpr size_t kKept = 2;  // vectors kept for reuse
    std::mutex mutex;
    std::vector<std::unique_ptr<Slice>> free;
};

}  // namespace orvane::detail
