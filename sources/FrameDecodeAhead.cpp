#include "sources/FrameDecodeAhead.h"

#include "render/readFrame.h"

FrameDecodeAhead::FrameDecodeAhead() : thread(&FrameDecodeAhead::run, this) {}

FrameDecodeAhead::~FrameDecodeAhead()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    changed.notify_all();
    thread.join();
}

void FrameDecodeAhead::setReader(orvane::DvsFileReader* newReader, uint64_t recordingStartUs)
{
    std::unique_lock<std::mutex> lock(mutex);
    dropLocked(lock);
    reader = newReader;
    start = recordingStartUs;
    current = recordingStartUs;
}

FrameDecodeAhead::Events FrameDecodeAhead::next(uint64_t spanUs, uint64_t windowUs)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return job != Job::Requested && job != Job::Decoding; });
    Events frame;
    if (job == Job::Ready && aheadFrom == current && aheadSpan == spanUs && aheadWindow == windowUs) {
        frame = std::move(ahead);
        job = Job::None;
        if (frame) {
            current += spanUs;
        }
    } else {
        dropLocked(lock);
        frame = readLocked(spanUs, windowUs);
    }
    if (frame) {
        aheadFrom = current;
        aheadSpan = spanUs;
        aheadWindow = windowUs;
        job = Job::Requested;
        changed.notify_all();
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

void FrameDecodeAhead::dropLocked(std::unique_lock<std::mutex>& lock)
{
    changed.wait(lock, [this] { return job != Job::Requested && job != Job::Decoding; });
    job = Job::None;
    ahead.reset();
}

FrameDecodeAhead::Events FrameDecodeAhead::readLocked(uint64_t spanUs, uint64_t windowUs)
{
    if (reader == nullptr) {
        return nullptr;
    }
    Events frame = render::readFrame(*reader, current, spanUs, windowUs, start);
    if (frame) {
        current += spanUs;
    }
    return frame;
}

void FrameDecodeAhead::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return quit || job == Job::Requested; });
        if (quit) {
            return;
        }
        job = Job::Decoding;
        orvane::DvsFileReader* r = reader;
        const uint64_t from = aheadFrom;
        const uint64_t span = aheadSpan;
        const uint64_t window = aheadWindow;
        const uint64_t first = start;
        lock.unlock();
        Events frame = render::readFrame(*r, from, span, window, first);
        lock.lock();
        ahead = std::move(frame);
        job = Job::Ready;
        changed.notify_all();
    }
}
