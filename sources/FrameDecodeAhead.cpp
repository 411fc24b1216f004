/*
 * Decodes playback frames ahead on one or two worker threads that share one mutex and condition
 * variable with the playback thread. next() either collects a frame a worker has made for the
 * current position, or drops all pending work and reads on the calling thread. It then requests
 * the following frame, and for dense frames the one after. Each Decoder moves from None to
 * Requested, Decoding, Ready and back to None. setReader bumps readerEpoch, which wakes the second
 * worker to reopen its own reader off the lock.
 */
#include "sources/FrameDecodeAhead.h"

#include <algorithm>

#include "formats/openRecording.h"
#include "render/readFrame.h"

FrameDecodeAhead::FrameDecodeAhead(unsigned count, size_t twoAheadFromEvents)
    : twoAheadFrom(twoAheadFromEvents), decoders(std::clamp(count, 1u, 2u))
{
    for (size_t d = 0; d < decoders.size(); ++d) {
        decoders[d].thread = std::thread(&FrameDecodeAhead::run, this, d);
    }
}

FrameDecodeAhead::~FrameDecodeAhead()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the lock so that no thread can miss it between testing its wait predicate and
        // sleeping. A thread with a pending request also returns.
        quit = true;
    }
    changed.notify_all();
    for (Decoder& d : decoders) {
        d.thread.join();
    }
}

bool FrameDecodeAhead::secondReaderSettledForTests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return decoders.size() < 2 || ownEpoch == readerEpoch;
}

unsigned FrameDecodeAhead::defaultDecoders()
{
    return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

void FrameDecodeAhead::setReader(orvane::DvsFileReader* newReader, uint64_t recordingStartUs,
                                 const std::string& file, const orvane::formats::OpenOptions& options)
{
    std::unique_lock<std::mutex> lock(mutex);
    // A decoding thread may still be reading the old reader, so dropLocked runs before the reader
    // is replaced.
    dropLocked(lock);
    reader = newReader;
    path = newReader ? file : std::string();
    openOptions = options;
    // The new epoch wakes the second thread to reopen for this file. Until it is done, ownReady
    // keeps that thread out of requestLocked.
    ++readerEpoch;
    ownReady = false;
    start = recordingStartUs;
    current = recordingStartUs;
    changed.notify_all();
}

FrameDecodeAhead::Events FrameDecodeAhead::next(uint64_t spanUs, uint64_t windowUs)
{
    std::unique_lock<std::mutex> lock(mutex);
    Decoder* ahead = nullptr;
    for (Decoder& d : decoders) {
        // Any state but None matches, so a frame still Requested or Decoding is waited for rather
        // than read twice.
        if (d.job != Job::None && d.from == current && d.span == spanUs && d.window == windowUs) {
            ahead = &d;
        }
    }
    Events frame;
    if (ahead != nullptr) {
        changed.wait(lock, [ahead] { return ahead->job == Job::Ready; });
        frame = std::move(ahead->frame);
        ahead->job = Job::None;
        // A null frame marks the end of the recording, and the position stays where it was.
        if (frame) {
            current += spanUs;
        }
    } else {
        dropLocked(lock);
        frame = readLocked(spanUs, windowUs);
    }
    if (frame) {
        // current is now the end of the frame just taken. Example: with a span of 10000 µs and a
        // frame read from 0, current is 10000. This requests the frame at 10000, and, if the frame
        // had at least twoAheadFrom events, the one at 20000.
        requestLocked(current, spanUs, windowUs);
        if (frame->size() >= twoAheadFrom) {
            requestLocked(current + spanUs, spanUs, windowUs);
        }
    }
    return frame;
}

FrameDecodeAhead::Events FrameDecodeAhead::readOne(uint64_t spanUs, uint64_t windowUs)
{
    std::unique_lock<std::mutex> lock(mutex);
    dropLocked(lock);
    return readLocked(spanUs, windowUs);
}

bool FrameDecodeAhead::seek(uint64_t timestamp)
{
    std::unique_lock<std::mutex> lock(mutex);
    dropLocked(lock);
    if (reader == nullptr || !reader->seekTime(timestamp)) {
        return false;
    }
    current = timestamp;
    return true;
}

uint64_t FrameDecodeAhead::position() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

bool FrameDecodeAhead::twoReaders() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return decoders.size() > 1 && usable(1);
}

void FrameDecodeAhead::dropLocked(std::unique_lock<std::mutex>& lock)
{
    for (Decoder& d : decoders) {
        if (d.job == Job::Requested) {
            d.job = Job::None;  // not started: its thread will not take it
        }
    }
    // A running decode cannot be cancelled. Waiting for it leaves every reader idle, and no worker
    // stores a frame after the clear below.
    changed.wait(lock, [this] {
        return std::none_of(decoders.begin(), decoders.end(),
                            [](const Decoder& d) { return d.job == Job::Decoding; });
    });
    for (Decoder& d : decoders) {
        d.job = Job::None;
        d.frame.reset();
    }
}

FrameDecodeAhead::Events FrameDecodeAhead::readLocked(uint64_t spanUs, uint64_t windowUs)
{
    if (reader == nullptr) {
        return nullptr;
    }
    // The lock is held for the whole read, so no worker starts a job on the shared reader
    // meanwhile.
    Events frame = render::readFrame(*reader, current, spanUs, windowUs, start);
    if (frame) {
        current += spanUs;
    }
    return frame;
}

void FrameDecodeAhead::requestLocked(uint64_t from, uint64_t spanUs, uint64_t windowUs)
{
    for (const Decoder& d : decoders) {
        if (d.job != Job::None && d.from == from && d.span == spanUs && d.window == windowUs) {
            return;
        }
    }
    for (size_t i = 0; i < decoders.size(); ++i) {
        Decoder& d = decoders[i];
        // Lower indices are tried first. If no usable decoder is idle, the request is simply not
        // made.
        if (d.job == Job::None && usable(i)) {
            d.job = Job::Requested;
            d.from = from;
            d.span = spanUs;
            d.window = windowUs;
            changed.notify_all();
            return;
        }
    }
}

bool FrameDecodeAhead::usable(size_t d) const
{
    return reader != nullptr && (d == 0 || ownReady);
}

void FrameDecodeAhead::run(size_t d)
{
    std::unique_lock<std::mutex> lock(mutex);
    Decoder& me = decoders[d];
    for (;;) {
        changed.wait(lock,
                     [&] { return quit || me.job == Job::Requested || (d > 0 && ownEpoch != readerEpoch); });
        if (quit) {
            return;
        }
        if (me.job != Job::Requested) {
            // Open the second reader for the file now played (or let it go).
            const uint64_t epoch = readerEpoch;
            const std::string file = path;
            const orvane::formats::OpenOptions options = openOptions;
            std::unique_ptr<orvane::DvsFileReader> old = std::move(own);
            // Closing and opening can block, so both happen off the lock. The path and options
            // were copied, so setReader may change them meanwhile.
            lock.unlock();
            old.reset();
            std::unique_ptr<orvane::DvsFileReader> opened;
            if (!file.empty()) {
                opened = orvane::formats::openRecording(file, options).reader;
                if (opened && opened->getEventCount() == 0) {
                    opened.reset();  // unreadable or empty: the first reader does all
                }
            }
            lock.lock();
            own = std::move(opened);
            ownEpoch = epoch;
            // If setReader ran during the open, epoch is stale and ownReady stays false. ownEpoch
            // still differs from readerEpoch, so the next loop reopens for the new file.
            ownReady = own != nullptr && epoch == readerEpoch;
            continue;
        }
        me.job = Job::Decoding;
        // setReader's dropLocked waits for Decoding jobs, so this reader cannot be replaced during
        // the decode.
        orvane::DvsFileReader* r = d == 0 ? reader : own.get();
        const uint64_t from = me.from;
        const uint64_t span = me.span;
        const uint64_t window = me.window;
        const uint64_t first = start;
        lock.unlock();
        Events frame = render::readFrame(*r, from, span, window, first);
        lock.lock();
        me.frame = std::move(frame);
        me.job = Job::Ready;
        // This wakes next(), which waits for Ready, and dropLocked, which waits for Decoding to
        // end.
        changed.notify_all();
    }
}
