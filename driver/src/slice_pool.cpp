/*
 * Recycles event vectors so that slices land in memory that is already mapped. prepare fills the
 * free list up to kKept vectors, each sized and touched in advance; acquire takes one, or a new
 * empty one when none is free; share gives it a deleter that returns it through giveBack. The
 * deleter holds only a weak pointer, so a vector released after the pool is gone, or from a pool
 * not owned by a shared pointer, is simply deleted.
 */
#include "slice_pool.h"

#include <algorithm>

#include "slice_memory.h"

namespace orvane::detail {

namespace {

// Room for `events` events, the first `written` written once so that their
// memory is mapped.
void makeReady(SlicePool::Slice& slice, size_t events, size_t written)
{
    reserveSlice(slice, events, slice.size());
    if (slice.size() < written) slice.resize(std::min(written, events));
}

}  // namespace

void SlicePool::prepare(size_t events, size_t written)
{
    std::lock_guard<std::mutex> lock(mutex);
    while (free.size() < kKept) free.push_back(std::make_unique<Slice>());
    for (auto& s : free) makeReady(*s, events, written);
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
    // Declared before the lock, so a vector beyond the kKept already held is freed after the mutex
    // is released.
    std::unique_ptr<Slice> owned(slice);
    std::lock_guard<std::mutex> lock(mutex);
    if (free.size() < kKept) free.push_back(std::move(owned));
}

}  // namespace orvane::detail
