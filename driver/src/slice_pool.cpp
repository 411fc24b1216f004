#include "slice_pool.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orvane::detail {

namespace {

// Room for `events` events, written once so that the memory is mapped. On
// Linux large pages are asked for first: far fewer faults to take.
void makeReady(SlicePool::Slice& slice, size_t events)
{
    if (slice.size() >= events) return;
    slice.reserve(events);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(slice.data()) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(slice.data() + slice.capacity())) & ~(kLarge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
    slice.resize(events);
}

}  // namespace

void SlicePool::prepare(size_t events)
{
    std::lock_guard<std::mutex> lock(mutex);
    while (free.size() < kKept) free.push_back(std::make_unique<Slice>());
    for (auto& s : free) makeReady(*s, events);
}

std::unique_ptr<SlicePool::Slice> SlicePool::acquire()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (free.empty()) return std::make_unique<Slice>();
    std::unique_ptr<Slice> s = std::move(free.back());
    free.pop_back();
    return s;
}

std::shared_ptr<SlicePool::Slice> SlicePool::share(std::unique_ptr<Slice> slice)
{
    std::weak_ptr<SlicePool> pool = weak_from_this();
    return std::shared_ptr<Slice>(slice.release(), [pool](Slice* s) {
        if (auto p = pool.lock())
            p->giveBack(s);
        else
            delete s;
    });
}

void SlicePool::giveBack(Slice* slice)
{
    std::unique_ptr<Slice> owned(slice);
    std::lock_guard<std::mutex> lock(mutex);
    if (free.size() < kKept) free.push_back(std::move(owned));
}

}  // namespace orvane::detail
