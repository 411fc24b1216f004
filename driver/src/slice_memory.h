// Storage for slice vectors. Slices at high event rates are tens of
// megabytes; on Linux they are backed by large pages where the system
// allows it, so that first writes take one fault per 2 MiB instead of one per
// 4 KiB.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "orvane/driver.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orvane::detail {

// Gives `slice` room for `capacity` events, keeping its first `keep` events
// (the others are dropped). New storage is advised for large pages before
// anything is written to it.
inline void reserveSlice(std::vector<Event2D>& slice, size_t capacity, size_t keep)
{
    keep = std::min(keep, slice.size());
    if (slice.capacity() >= capacity) return;
    std::vector<Event2D> bigger;
    bigger.reserve(capacity);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(bigger.data()) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(bigger.data() + bigger.capacity()) & ~(kLarge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
    bigger.assign(slice.begin(), slice.begin() + std::ptrdiff_t(keep));
    slice.swap(bigger);
}

}  // namespace orvane::detail
