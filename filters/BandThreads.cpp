/*
 * Keeps count - 1 worker threads parked on one condition variable. run publishes a pointer to the
 * task and bumps a generation counter under the mutex, runs index 0 itself, then waits on done
 * until every worker has counted running down. stop sets ending, wakes every worker and joins
 * them; the destructor and a failed start both use it.
 */
#include "filters/BandThreads.h"

namespace filters {

BandThreads::BandThreads(int count)
{
    try {
        // A count of 0 or 1 starts no worker, and run then calls the task for index 0 only.
        for (int i = 1; i < count; ++i) workers.emplace_back([this, i] { work(i); });
    } catch (...) {
        // No thread to be had: those started end before the error goes on.
        stop();
        throw;
    }
}

BandThreads::~BandThreads()
{
    stop();
}

void BandThreads::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        ending = true;
    }
    wake.notify_all();
    for (std::thread& t : workers) t.join();
    workers.clear();
}

void BandThreads::run(const std::function<void(int)>& job)
{
    if (workers.empty()) {
        job(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        task = &job;
        running = int(workers.size());
        // Each worker takes a task only when the generation differs from the last one it saw, so a
        // spurious wakeup never runs a task twice.
        ++generation;
    }
    wake.notify_all();
    job(0);
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [this] { return running == 0; });
    // The pointer refers to the caller's function, which lives only during this call.
    task = nullptr;
}

void BandThreads::work(int index)
{
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return ending || generation != seen; });
        if (ending) return;
        seen = generation;
        const std::function<void(int)>* job = task;
        lock.unlock();
        (*job)(index);
        lock.lock();
        if (--running == 0) done.notify_one();
    }
}

}  // namespace filters
