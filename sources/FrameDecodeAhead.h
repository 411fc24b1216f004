#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "orvane/driver.h"

// The frames of a playing recording, decoded one ahead on a thread of their
// own: while the playback thread draws frame k, frame k + 1 is read.
//
// Every read of the recording during playback goes through this object, which
// keeps the playback's position (the end of the last frame taken, or the
// time of the last seek). A frame decoded ahead is used only when it starts
// at that position with the same span and window; a seek, a step, a stop or
// other settings drop it. The reader is used by one thread at a time: the
// decoding thread only between a request and its result, the callers only
// once a decode in progress has ended. Callers hold the playback lock; this
// object's own lock comes after it, and the decoding thread takes no other.
class FrameDecodeAhead {
public:
    using Events = std::shared_ptr<std::vector<orvane::Event2D>>;

    FrameDecodeAhead();
    ~FrameDecodeAhead();
    FrameDecodeAhead(const FrameDecodeAhead&) = delete;
    FrameDecodeAhead& operator=(const FrameDecodeAhead&) = delete;

    // The reader frames come from (null: none), positioned at the start of
    // the recording. Drops what was decoded ahead.
    void setReader(orvane::DvsFileReader* reader, uint64_t recordingStartUs);

    // The next frame (null at the end of the recording); the position moves
    // to its end. Unless the recording ended, the frame after it is decoded
    // ahead, for the same span and window.
    Events next(uint64_t spanUs, uint64_t windowUs);
    // The next frame, without decoding ahead (a step or a seek while paused).
    Events readOne(uint64_t spanUs, uint64_t windowUs);
    // Moves the position to that time; false (position unchanged) when the
    // reader refuses it.
    bool seek(uint64_t timestamp);
    // The end of the last frame read, or the time of the last seek.
    uint64_t position() const;

private:
    enum class Job { None, Requested, Decoding, Ready };

    // Waits for a decode in progress and forgets its frame; lock held.
    void dropLocked(std::unique_lock<std::mutex>& lock);
    Events readLocked(uint64_t spanUs, uint64_t windowUs);
    void run();

    mutable std::mutex mutex;
    std::condition_variable changed;
    orvane::DvsFileReader* reader = nullptr;
    uint64_t start = 0;    // the recording's first time
    uint64_t current = 0;  // the playback's position
    Job job = Job::None;   // the frame after `current`, for the settings below
    uint64_t aheadFrom = 0;
    uint64_t aheadSpan = 0;
    uint64_t aheadWindow = 0;
    Events ahead;
    bool quit = false;
    std::thread thread;
};
