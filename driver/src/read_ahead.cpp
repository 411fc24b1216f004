/*
 * A reading thread fills a ring of four buffers with successive pieces of [from, to) while the
 * caller takes them in the same order through next(). One mutex and one condition variable guard
 * every flag; ready marks a filled buffer, and holding marks the one last handed out, which the
 * reader may not refill until the following next() gives it back.
 */
#include "read_ahead.h"

#include <algorithm>

namespace orvane::detail {

ReadAhead::ReadAhead(FileSource& file_, uint64_t from_, uint64_t to_, size_t piece_)
    : file(file_), from(from_), to(to_), piece(piece_)
{
    for (Buffer& b : buffers) b.bytes.resize(piece);
    thread = std::thread(&ReadAhead::readerMain, this);
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void ReadAhead::readerMain()
{
    struct Done {
        ReadAhead& r;
        ~Done()
        {
            {
                std::lock_guard<std::mutex> lock(r.mutex);
                r.readerDone = true;
            }
            r.changed.notify_all();
        }
    } done{*this};
    size_t slot = 0;
    // slot advances with at, in the same order next() takes buffers out.
    for (uint64_t at = from; at < to; at += piece, slot = (slot + 1) % kBuffers) {
        Buffer& b = buffers[slot];
        {
            // Wait until the buffer is free: handed out and given back.
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] {
                // The buffer just before nextOut is the one the caller holds.
                const bool inUse = holding && (nextOut + kBuffers - 1) % kBuffers == slot;
                return stopping || (!b.ready && !inUse);
            });
            if (stopping) return;
        }
        // The last piece may be shorter than piece.
        const size_t n = size_t(std::min<uint64_t>(piece, to - at));
        const bool ok = file.readAt(at, b.bytes.data(), n);
        {
            std::lock_guard<std::mutex> lock(mutex);
            b.size = ok ? n : 0;
            b.failed = !ok;
            b.ready = true;
        }
        changed.notify_all();
        // After a failed read the thread ends; Done then sets readerDone so next() stops waiting.
        if (!ok) return;
    }
}

const uint8_t* ReadAhead::next(size_t& bytes)
{
    std::unique_lock<std::mutex> lock(mutex);
    holding = false;  // the previous piece is given back
    changed.notify_all();
    Buffer& b = buffers[nextOut];
    changed.wait(lock, [&] { return b.ready || stopping || readerDone; });
    // A buffer still not ready here means the reader has finished or is stopping, which is the end
    // of the data.
    if (!b.ready || b.failed || b.size == 0) return nullptr;
    b.ready = false;
    holding = true;
    nextOut = (nextOut + 1) % kBuffers;
    bytes = b.size;
    return b.bytes.data();
}

}  // namespace orvane::detail
