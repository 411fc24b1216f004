/*
 * Hands out the decoded chunks of several columns in order of their first element, either decoding
 * each on the calling thread or reading its raw bytes there and queuing it for worker threads.
 * next() keeps up to `ahead` jobs outstanding and numbers each with a sequence. Workers decode
 * outside the lock and file results in `ready` by sequence, so next() returns them in submission
 * order. restart() drops queued and finished jobs and bumps `generation`, so a job a worker holds
 * at that moment is discarded when it comes back. Buffers circulate through `spare` for reuse.
 */
#include "formats/Hdf5ChunkPrefetcher.h"

#include <algorithm>

namespace orvane::formats {

// The read-ahead depth scales with columns and threads: 4 columns and 4 workers allow 20
// outstanding jobs. Every column starts at chunk 0.
Hdf5ChunkPrefetcher::Hdf5ChunkPrefetcher(std::vector<Column> columns_, uint64_t count_, int64_t timeOffset_,
                                         RawReader readRaw_, unsigned workers_)
    : columns(std::move(columns_)),
      count(count_),
      timeOffset(timeOffset_),
      readRaw(std::move(readRaw_)),
      ahead(columns.size() * (workers_ + 1)),
      workerCount(workers_),
      nextChunk(columns.size(), 0)
{
}

// `stopping` is set under the lock so a worker blocked on `changed` sees it; jobs still pending
// are not decoded.
Hdf5ChunkPrefetcher::~Hdf5ChunkPrefetcher()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& w : workers) w.join();
}

// Columns whose next chunk starts at or past `count` are done. Example: chunks of 1000 and 500
// elements with nextChunk {1, 1} start at 1000 and 500, so column 1 is chosen.
bool Hdf5ChunkPrefetcher::nextJob(size_t& column, uint64_t& index) const
{
    bool found = false;
    uint64_t firstElement = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        const uint64_t first = nextChunk[c] * columns[c].format.chunkElements;
        if (first >= count) continue;
        if (!found || first < firstElement) {
            found = true;
            firstElement = first;
            column = c;
        }
    }
    if (found) index = nextChunk[column];
    return found;
}

// Jobs a worker is decoding now are not in either container; the generation bump makes run()
// recycle them instead of filing them.
void Hdf5ChunkPrefetcher::restart(uint64_t element)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (Job& j : pending) {
        spare.push_back(std::move(j.raw));
        spare.push_back(std::move(j.chunk.values));
    }
    pending.clear();
    for (auto& [sequence, j] : ready) {
        spare.push_back(std::move(j.raw));
        spare.push_back(std::move(j.chunk.values));
    }
    ready.clear();
    ++generation;
    submitted = taken = 0;
    // Integer division picks the chunk holding `element`: element 2500 with 1000-element chunks
    // gives chunk 2, starting at 2000.
    for (size_t c = 0; c < columns.size(); ++c) nextChunk[c] = element / columns[c].format.chunkElements;
}

// Callers hold the mutex. An empty vector comes back when nothing is spare; a reused one keeps its
// old size, so callers only grow it.
std::vector<uint8_t> Hdf5ChunkPrefetcher::takeBuffer()
{
    std::vector<uint8_t> b;
    if (!spare.empty()) {
        b = std::move(spare.back());
        spare.pop_back();
    }
    return b;
}

void Hdf5ChunkPrefetcher::recycle(std::vector<uint8_t>&& buffer)
{
    // A buffer with no capacity would save no allocation, so it is not kept.
    if (!buffer.capacity()) return;
    std::lock_guard<std::mutex> lock(mutex);
    spare.push_back(std::move(buffer));
}

// Serial path: claims the next chunk, reads it into the member `raw` and decodes it into a reused
// buffer. Past the last chunk the result has zero elements; a chunk readRaw refuses comes back not
// decoded.
Hdf5ChunkPrefetcher::Chunk Hdf5ChunkPrefetcher::decodeHere()
{
    Chunk c;
    size_t column = 0;
    uint64_t index = 0;
    if (!nextJob(column, index)) return c;
    ++nextChunk[column];
    const Column& format = columns[column];
    c.column = column;
    c.first = index * format.format.chunkElements;
    // The last chunk may be short: 2500 elements in 1000-element chunks leave 500 in the third.
    c.elements = size_t(std::min(format.format.chunkElements, count - c.first));
    {
        std::lock_guard<std::mutex> lock(mutex);
        c.values = takeBuffer();
    }
    size_t size = 0;
    if (readRaw(column, index, raw, size)) {
        const size_t bytes = c.elements * hdf5FieldSize(format.field);
        if (c.values.size() < bytes) c.values.resize(bytes);
        c.decoded = decoder.decode(raw.data(), size, format.format, c.elements, format.field, timeOffset,
                                   c.values.data(), c.error);
    }
    return c;
}

Hdf5ChunkPrefetcher::Chunk Hdf5ChunkPrefetcher::next()
{
    if (workerCount == 0) return decodeHere();
    std::unique_lock<std::mutex> lock(mutex);
    // Workers are started on the first call only.
    if (workers.empty())
        for (unsigned i = 0; i < workerCount; ++i) workers.emplace_back([this] { run(); });
    // Read ahead on this thread, the library's only caller.
    size_t column = 0;
    uint64_t index = 0;
    // The lock is released around readRaw so workers keep decoding and filing results while the
    // library reads.
    while (submitted < taken + ahead && nextJob(column, index)) {
        Job job;
        job.sequence = submitted++;
        ++nextChunk[column];
        const uint64_t chunkElements = columns[column].format.chunkElements;
        job.chunk.column = column;
        job.chunk.first = index * chunkElements;
        job.chunk.elements = size_t(std::min(chunkElements, count - job.chunk.first));
        job.raw = takeBuffer();
        job.chunk.values = takeBuffer();
        lock.unlock();
        job.readable = readRaw(column, index, job.raw, job.rawSize);
        lock.lock();
        pending.push_back(std::move(job));
        changed.notify_one();
    }
    // With nothing outstanding, every chunk has been handed out and the empty Chunk marks the end.
    if (taken == submitted) return Chunk{};
    const uint64_t wanted = taken;
    // It waits for the oldest outstanding sequence only, so chunks leave in submission order even
    // when workers finish out of order.
    changed.wait(lock, [&] { return ready.count(wanted) != 0; });
    auto it = ready.find(wanted);
    Job job = std::move(it->second);
    ready.erase(it);
    ++taken;
    // The raw buffer is kept here; `values` goes to the caller, who hands it back through
    // recycle().
    spare.push_back(std::move(job.raw));
    return std::move(job.chunk);
}

void Hdf5ChunkPrefetcher::run()
{
    // Each worker has its own decoder, so the workers share no decoding state.
    Hdf5DeflateChunk decoder;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [&] { return stopping || !pending.empty(); });
        if (stopping) return;
        Job job = std::move(pending.front());
        pending.pop_front();
        // Remembering the generation at pickup shows whether a restart happened during decoding.
        const uint64_t started = generation;
        lock.unlock();
        Chunk& c = job.chunk;
        if (job.readable) {
            const Column& column = columns[c.column];
            // Grown only, since buffers go from column to column.
            const size_t bytes = c.elements * hdf5FieldSize(column.field);
            if (c.values.size() < bytes) c.values.resize(bytes);
            c.decoded = decoder.decode(job.raw.data(), job.rawSize, column.format, c.elements, column.field,
                                       timeOffset, c.values.data(), c.error);
        }
        lock.lock();
        if (started == generation) {
            ready.emplace(job.sequence, std::move(job));
            // notify_all, because next() waits for one particular sequence and any worker might
            // hold it.
            changed.notify_all();
        } else {
            spare.push_back(std::move(job.raw));
            spare.push_back(std::move(job.chunk.values));
        }
    }
}

}  // namespace orvane::formats
