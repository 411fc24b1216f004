#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace filters {

// Threads that run one task over the indices 0 .. count - 1 together: index
// 0 on the calling thread, each other index on a thread of its own that
// lives as long as the object. run() returns once every index is done, so
// that what the task wrote is then seen by the caller (and by the next
// run's tasks).
class BandThreads {
public:
    // Throws std::system_error when a thread cannot be started.
    explicit BandThreads(int count);
    ~BandThreads();
    BandThreads(const BandThreads&) = delete;
    BandThreads& operator=(const BandThreads&) = delete;

    int count() const { return int(workers.size()) + 1; }
    void run(const std::function<void(int)>& task);

private:
    void work(int index);
    void stop();

    std::mutex mutex;
    std::condition_variable wake;                    // a new task, or the end
    std::condition_variable done;                    // the last index of a task finished
    const std::function<void(int)>* task = nullptr;  // guarded by mutex
    uint64_t generation = 0;                         // guarded: counts the tasks handed out
    int running = 0;                                 // guarded: indices of the task not yet done
    bool ending = false;                             // guarded
    std::vector<std::thread> workers;
};

}  // namespace filters
