// Memory for the records of one array. On Linux it is mapped pages, advised
// for large pages (fewer page faults on first touch), that grow and shrink by
// remapping: nothing is copied when a read needs more room than guessed.
// Elsewhere it is malloc'd.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "python/eventRecords.h"

namespace orvane::python {

class RecordBuffer {
public:
    explicit RecordBuffer(size_t records);
    ~RecordBuffer();
    RecordBuffer(const RecordBuffer&) = delete;
    RecordBuffer& operator=(const RecordBuffer&) = delete;

    EventRecord* records() { return static_cast<EventRecord*>(data); }
    size_t capacity() const { return capacityRecords; }
    // Room for `records` records, keeping those written (throws std::bad_alloc).
    void resize(size_t records);

private:
    void* data = nullptr;
    size_t bytes = 0;  // mapped or allocated
    size_t capacityRecords = 0;
};

// Maps a buffer's pages on a second core while the caller fills it from
// the start: the kernel's zeroing of fresh pages costs about as much as the
// decoding and runs beside it. Stops (and waits) when destroyed; does
// nothing on a single core, for small buffers, or without the kernel's
// support. The buffer must not be resized while it runs.
class PageWarmer {
public:
    PageWarmer(RecordBuffer& buffer, size_t fromRecord);
    ~PageWarmer();
    PageWarmer(const PageWarmer&) = delete;
    PageWarmer& operator=(const PageWarmer&) = delete;

private:
    std::atomic<bool> stop{false};
    std::thread worker;
};

// Buffers that come back when the array that held them is released, so
// that reading chunk after chunk (or window after window) writes to memory
// that is already mapped: fresh pages cost the kernel's zeroing, as much as
// the decoding itself.
class RecordBufferPool : public std::enable_shared_from_this<RecordBufferPool> {
public:
    // A buffer with room for `records` records (a free one resized, or new).
    std::unique_ptr<RecordBuffer> acquire(size_t records);
    // Hands the buffer out; it returns here when its last owner lets it go
    // (if the pool still exists and is not full).
    std::shared_ptr<RecordBuffer> share(std::unique_ptr<RecordBuffer> buffer);

private:
    void giveBack(RecordBuffer* buffer);

    static constexpr size_t kKept = 2;
    std::mutex mutex;
    std::vector<std::unique_ptr<RecordBuffer>> free;
};

}  // namespace orvane::python
