/*
 * Recycles slice vectors. acquire pops a kept vector or makes a new one, and share wraps it in a
 * shared_ptr whose deleter hands it to giveBack. giveBack keeps at most kKept vectors and frees
 * the rest.
 */
#include "formats/SlicePool.h"

namespace orvane::formats {

std::unique_ptr<std::vector<Event2D>> SlicePool::acquire()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!free.empty()) {
            auto v = std::move(free.back());
            free.pop_back();
            return v;
        }
    }
    return std::make_unique<std::vector<Event2D>>();
}

std::shared_ptr<std::vector<Event2D>> SlicePool::share(std::unique_ptr<std::vector<Event2D>> v)
{
    // Held weakly, so a slice that outlives the pool, or a pool not owned by a shared_ptr, deletes
    // its vector instead.
    std::weak_ptr<SlicePool> pool = weak_from_this();
    return std::shared_ptr<std::vector<Event2D>>(v.release(), [pool](std::vector<Event2D>* p) {
        if (auto owner = pool.lock())
            owner->giveBack(p);
        else
            delete p;
    });
}

void SlicePool::giveBack(std::vector<Event2D>* v)
{
    // Owning it first means the vector is freed when the pool is already full.
    std::unique_ptr<std::vector<Event2D>> owned(v);
    std::lock_guard<std::mutex> lock(mutex);
    if (free.size() < kKept) free.push_back(std::move(owned));
}

}  // namespace orvane::formats
