// Slice vectors that come back to the reader when the caller releases them,
// so that playback does not meet fresh memory on every slice.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "orvane/driver.h"

namespace orvane::formats {

class SlicePool : public std::enable_shared_from_this<SlicePool> {
public:
    // A vector to fill, reused when one is free: its size and contents are
    // those its last owner left (the reader writes over them).
    std::unique_ptr<std::vector<Event2D>> acquire();
    // Hands the vector out; it returns here when the last owner drops it.
    std::shared_ptr<std::vector<Event2D>> share(std::unique_ptr<std::vector<Event2D>> v);

private:
    void giveBack(std::vector<Event2D>* v);

    static constexpr size_t kKept = 4;  // vectors kept for reuse
    std::mutex mutex;
    std::vector<std::unique_ptr<std::vector<Event2D>>> free;
};

}  // namespace orvane::formats
