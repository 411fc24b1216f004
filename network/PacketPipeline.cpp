#include "network/PacketPipeline.h"

#include <algorithm>
#include <cstring>

#include "network/EventPacketDecoder.h"

namespace orvane::network {

namespace {

// A packet buffer larger than this is given back once its packet is handed
// on, so that a few huge packets do not keep their memory for the rest of
// the stream (ordinary packets hold some 32 K events).
constexpr size_t kKeptBytes = size_t(8) << 20;

}  // namespace

struct PacketPipeline::Job {
    std::vector<uint8_t> payload;  // the first `size` bytes
    size_t size = 0;
    std::vector<Event2D> events;
    bool done = false;
    bool ok = false;
    std::string error;
};

// maxJobs bounds the jobs in flight: 4 workers allow 10, and a worker count of 0 still starts one
// worker and allows 4.
PacketPipeline::PacketPipeline(const StreamHeader& header_, StreamLimits limits_, unsigned workerCount,
                               Deliver deliver_)
    : header(header_),
      limits(limits_),
      maxJobs(2 * size_t(std::max(1u, workerCount)) + 2),
      deliver(std::move(deliver_))
{
    for (unsigned i = 0; i < std::max(1u, workerCount); ++i) workers.emplace_back([this] { work(); });
}

PacketPipeline::~PacketPipeline()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        ending = true;
    }
    changed.notify_all();
    for (std::thread& t : workers) t.join();
}

void PacketPipeline::work()
{
    // Each worker has its own decoder, since a decoder reuses its buffer between calls.
    EventPacketDecoder decoder(limits);
    uint64_t clipped = 0;
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return ending || !todo.empty(); });
        if (ending) return;
        Job* job = todo.front();
        todo.pop_front();
        guard.unlock();
        job->error.clear();
        job->ok = decoder.decode(header, job->payload.data(), job->size, job->events, clipped, job->error);
        guard.lock();
        job->done = true;
        changed.notify_all();
    }
}

bool PacketPipeline::push(const uint8_t* payload, size_t size)
{
    std::unique_lock<std::mutex> guard(lock);
    if (failed) return false;
    // Bounded: a few packets, and as many bytes as the largest packet allowed.
    while (!inOrder.empty() && (inOrder.size() >= maxJobs || bytesQueued + size > limits.maxPacketBytes))
        if (!deliverDone(guard, true)) return false;
    Job* job = nullptr;
    if (spare.empty()) {
        jobs.push_back(std::make_unique<Job>());
        job = jobs.back().get();
    } else {
        job = spare.back();
        spare.pop_back();
    }
    // The job is in neither queue yet, so no worker reads it during the copy; payload only grows
    // here.
    guard.unlock();
    // Copied outside the lock, while the workers decode.
    if (job->payload.size() < size) job->payload.resize(size);
    if (size) std::memcpy(job->payload.data(), payload, size);
    job->size = size;
    job->done = false;
    guard.lock();
    bytesQueued += size;
    inOrder.push_back(job);
    todo.push_back(job);
    changed.notify_all();
    return true;
}

bool PacketPipeline::deliverReady()
{
    std::unique_lock<std::mutex> guard(lock);
    return !failed && deliverDone(guard, false);
}

bool PacketPipeline::drain()
{
    std::unique_lock<std::mutex> guard(lock);
    while (!failed && !inOrder.empty())
        if (!deliverDone(guard, true)) return false;
    return !failed;
}

bool PacketPipeline::pending()
{
    std::lock_guard<std::mutex> guard(lock);
    return !inOrder.empty();
}

bool PacketPipeline::deliverDone(std::unique_lock<std::mutex>& guard, bool wait)
{
    // Waiting needs a non-empty inOrder, which both waiting callers check first.
    if (wait) changed.wait(guard, [this] { return inOrder.front()->done; });
    while (!inOrder.empty() && inOrder.front()->done) {
        Job* job = inOrder.front();
        inOrder.pop_front();
        bytesQueued -= job->size;
        // A failed job stops delivery; later jobs stay queued and every later call returns false.
        if (!job->ok) {
            failed = true;
            message = job->error;
            spare.push_back(job);
            return false;
        }
        // deliver runs unlocked so workers keep finishing jobs; the job goes back to spare only
        // afterwards, so its events stay intact during the call.
        guard.unlock();
        if (!job->events.empty()) deliver(job->events.data(), job->events.data() + job->events.size());
        // Buffers above 8 MiB (8 << 20 bytes) are freed; smaller ones are kept for reuse.
        if (job->payload.capacity() > kKeptBytes) job->payload = {};
        if (job->events.capacity() * sizeof(Event2D) > kKeptBytes) job->events = {};
        guard.lock();
        spare.push_back(job);
    }
    return true;
}

}  // namespace orvane::network
