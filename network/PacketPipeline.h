// Decodes the event packets of a network stream on worker threads, several
// at a time, and hands their events back in the stream's order on the thread
// that queued them. What it holds is bounded: at most a few packets wait or
// are decoded at once. Packet buffers are reused, so that a stream of
// packets allocates nothing once it runs.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/StreamParser.h"
#include "orvane/driver.h"

namespace orvane::network {

class PacketPipeline {
public:
    // The events of one packet (none are empty), in the stream's order.
    using Deliver = std::function<void(const Event2D* first, const Event2D* last)>;

    // workers: decoding threads (at least one).
    PacketPipeline(const StreamHeader& header, StreamLimits limits, unsigned workers, Deliver deliver);
    ~PacketPipeline();
    PacketPipeline(const PacketPipeline&) = delete;
    PacketPipeline& operator=(const PacketPipeline&) = delete;

    // Queues a copy of one event packet's payload. While the pipeline is
    // full it waits, handing on the packets decoded meanwhile. False (error()
    // says why) once a packet cannot be decoded: the packets before it have
    // been handed on, nothing more is.
    bool push(const uint8_t* payload, size_t size);
    // Hands on the packets decoded so far, in order, without waiting.
    bool deliverReady();
    // Waits for every queued packet and hands them on.
    bool drain();
    // Packets queued and not handed on yet.
    bool pending();

    const std::string& error() const { return message; }

private:
    struct Job;
    void work();
    // Hands on the oldest packets that are done; with wait, waits for the
    // oldest one first. Called with the lock held (released during delivery).
    bool deliverDone(std::unique_lock<std::mutex>& held, bool wait);

    const StreamHeader header;
    const StreamLimits limits;
    const size_t maxJobs;
    Deliver deliver;
    std::string message;
    bool failed = false;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job*> inOrder;  // queued, oldest first
    std::deque<Job*> todo;     // not yet taken by a worker
    std::vector<std::unique_ptr<Job>> jobs;
    std::vector<Job*> spare;
    size_t bytesQueued = 0;
    bool ending = false;
    std::vector<std::thread> workers;
};

}  // namespace orvane::network
