/*
 * Runs worker threads that decompress packets ahead of one reader, with all state guarded by one
 * mutex and one condition variable. take(k) restarts the queue when k is not the expected packet,
 * starts the workers on its first in-range call, and waits for k to appear in ready. Each worker
 * claims next under the lock, decompresses with the lock released, and files the result only if
 * generation did not change meanwhile. Buffers circulate through spare, so later packets reuse
 * earlier allocations.
 */
#include "formats/Aedat4PacketPrefetcher.h"

#include <algorithm>

namespace orvane::formats {

Aedat4PacketPrefetcher::Aedat4PacketPrefetcher(std::vector<Source> sources_, Aedat4Compression compression_,
                                               size_t maxBytes_, unsigned workers_)
    : sources(std::move(sources_)),
      compression(compression_),
      maxBytes(maxBytes_),
      ahead(std::max(1u, workers_) + 1),
      workerCount(std::max(1u, workers_))
{
}

Aedat4PacketPrefetcher::~Aedat4PacketPrefetcher()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the lock so that a waiting worker cannot miss it; a worker in the middle of a
        // packet finishes it before seeing the flag.
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& w : workers) w.join();
}

Aedat4PacketPrefetcher::Packet& Aedat4PacketPrefetcher::take(size_t k)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The packet handed out last is reclaimed here, so the reference take returned stays valid
    // only until the next call.
    if (current.bytes.capacity()) spare.push_back(std::move(current.bytes));
    current = Packet{};
    if (k >= sources.size()) {
        current.index = k;
        current.error = "no packet " + std::to_string(k);
        return current;
    }
    // expected starts at the largest size_t, so the first call always takes this path and sets
    // next.
    if (k != expected) {
        // Start over from k: what was decompressed ahead is dropped.
        for (auto& p : ready) spare.push_back(std::move(p.second.bytes));
        ready.clear();
        expected = k;
        next = k;
        // Packets of the old generation that are still being decompressed are thrown away when
        // they finish.
        ++generation;
        changed.notify_all();
    }
    if (!started) {
        started = true;
        for (unsigned i = 0; i < workerCount; ++i) workers.emplace_back([this] { run(); });
    }
    changed.wait(lock, [&] { return ready.count(k) != 0; });
    auto it = ready.find(k);
    current = std::move(it->second);
    ready.erase(it);
    // Moving expected on lets the workers claim one more packet.
    ++expected;
    changed.notify_all();
    return current;
}

void Aedat4PacketPrefetcher::run()
{
    Aedat4Decompressor decompressor;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // A packet within `ahead` of the one the reader waits for.
        changed.wait(lock, [&] { return stopping || (next < sources.size() && next < expected + ahead); });
        if (stopping) return;
        Packet p;
        p.index = next++;
        // Taken under the lock, before the decompression runs unlocked, so the result can be
        // checked against a restart when the lock is taken back.
        const uint64_t job = generation;
        if (!spare.empty()) {
            p.bytes = std::move(spare.back());
            spare.pop_back();
        }
        lock.unlock();
        const Source& s = sources[p.index];
        p.ok = decompressor.decompress(compression, s.bytes, s.size, p.bytes, p.produced, maxBytes, p.error);
        lock.lock();
        if (job == generation)
            ready.emplace(p.index, std::move(p));
        else
            spare.push_back(std::move(p.bytes));
        changed.notify_all();
    }
}

}  // namespace orvane::formats
