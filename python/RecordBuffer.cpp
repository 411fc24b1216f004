/*
 * Allocates page-rounded buffers of EventRecord: anonymous mappings on Linux, with a huge-page
 * hint for 2 MB or more, and malloc elsewhere. resize() remaps or reallocates them, possibly
 * moving the data. PageWarmer faults in a buffer's pages from a given record onward on a
 * background thread, 8 MB at a time, and its destructor stops and joins that thread.
 * RecordBufferPool keeps up to kKept released buffers and hands out the largest again; share()
 * wraps a buffer so that releasing it returns it to the pool, or deletes it once the pool is gone.
 */
#include "python/RecordBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orvane::python {
namespace {

constexpr size_t kPage = 4096;
constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kStep = size_t(8) << 20;  // bytes a PageWarmer maps at a time

size_t bytesFor(size_t records)
{
    // Zero records still get one record's room, and the total is rounded up to whole pages: a 16
    // 000-byte need becomes 16 384 bytes.
    const size_t b = std::max<size_t>(records, 1) * sizeof(EventRecord);
    return (b + kPage - 1) / kPage * kPage;
}

#if defined(__linux__)
void advise(void* p, size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    if (bytes >= kLargePage) madvise(p, bytes, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}
#endif

}  // namespace

RecordBuffer::RecordBuffer(size_t records)
{
    const size_t b = bytesFor(records);
#if defined(__linux__)
    void* p = mmap(nullptr, b, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, not null.
    if (p == MAP_FAILED) throw std::bad_alloc();
    advise(p, b);
#else
    void* p = std::malloc(b);
    if (!p) throw std::bad_alloc();
#endif
    data = p;
    bytes = b;
    // The capacity is the count asked for, while bytes may hold a few more records because of the
    // rounding.
    capacityRecords = records;
}

RecordBuffer::~RecordBuffer()
{
#if defined(__linux__)
    munmap(data, bytes);
#else
    std::free(data);
#endif
}

void RecordBuffer::resize(size_t records)
{
    const size_t b = bytesFor(records);
    // When the rounded size is unchanged nothing is remapped, but the capacity still takes the new
    // count.
    if (b != bytes) {
#if defined(__linux__)
        void* p = mremap(data, bytes, b, MREMAP_MAYMOVE);
        if (p == MAP_FAILED) throw std::bad_alloc();
        // The hint is given again only on growth, so that it covers the added range.
        if (b > bytes) advise(p, b);
#else
        void* p = std::realloc(data, b);
        if (!p) throw std::bad_alloc();
#endif
        data = p;
        bytes = b;
    }
    capacityRecords = records;
}

PageWarmer::PageWarmer(RecordBuffer& buffer, size_t fromRecord)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const size_t begin = fromRecord * sizeof(EventRecord) / kPage * kPage;
    const size_t end = bytesFor(buffer.capacity());
    // Not worth a thread when fewer than 64 MB (eight steps) remain past begin, or on a
    // single-core machine.
    if (end <= begin || end - begin < 8 * kStep || std::thread::hardware_concurrency() < 2) return;
    unsigned char* base = reinterpret_cast<unsigned char*>(buffer.records());
    worker = std::thread([this, base, begin, end] {
        // stop is checked between steps, so the destructor waits for at most one step; a failing
        // madvise ends the warming.
        for (size_t at = begin; at < end && !stop.load(std::memory_order_relaxed); at += kStep)
            if (madvise(base + at, std::min(kStep, end - at), MADV_POPULATE_WRITE) != 0) break;
    });
#else
    (void)buffer;
    (void)fromRecord;
#endif
}

PageWarmer::~PageWarmer()
{
    stop = true;
    if (worker.joinable()) worker.join();
}

std::unique_ptr<RecordBuffer> RecordBufferPool::acquire(size_t records)
{
    std::unique_ptr<RecordBuffer> buffer;
    {
        std::lock_guard<std::mutex> hold(mutex);
        // The largest one: resizing it maps the fewest fresh pages.
        auto best = std::max_element(free.begin(), free.end(), [](const auto& a, const auto& b) {
            return a->capacity() < b->capacity();
        });
        if (best != free.end()) {
            buffer = std::move(*best);
            free.erase(best);
        }
    }
    // With no buffer free, a new one is made at the requested size.
    if (!buffer) return std::make_unique<RecordBuffer>(records);
    buffer->resize(records);
    return buffer;
}

std::shared_ptr<RecordBuffer> RecordBufferPool::share(std::unique_ptr<RecordBuffer> buffer)
{
    // When the pool is not owned by a shared_ptr this weak pointer is empty, so released buffers
    // are simply deleted.
    std::weak_ptr<RecordBufferPool> pool = weak_from_this();
    return std::shared_ptr<RecordBuffer>(buffer.release(), [pool](RecordBuffer* b) {
        if (auto p = pool.lock())
            p->giveBack(b);
        else
            delete b;
    });
}

void RecordBufferPool::giveBack(RecordBuffer* buffer)
{
    std::unique_ptr<RecordBuffer> owned(buffer);
    std::lock_guard<std::mutex> hold(mutex);
    // Once kKept buffers are held, any further one is freed as owned goes out of scope.
    if (free.size() < kKept) free.push_back(std::move(owned));
}

}  // namespace orvane::python
