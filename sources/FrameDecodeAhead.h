#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "formats/openRecording.h"
#include "orvane/driver.h"

// The frames of a playing recording, decoded ahead on threads of their own:
// while the playback thread draws frame k, frame k + 1 is read, and with a
// second reader frame k + 2 on a second thread, so that decoding a dense
// recording spreads over two cores.
//
// Every read of the recording during playback goes through this object, which
// keeps the playback's position (the end of the last frame taken, or the
// time of the last seek). A frame decoded ahead is used only when it starts
// at that position with the same span and window; a seek, a step, a stop or
// other settings drop what was decoded ahead. Each reader is used by one
// thread at a time: a decoding thread only between a request and its result,
// the callers (which use the first reader only) once every decode in progress
// has ended. The second reader is this object's own: it opens the same file
// on its thread when playback first asks for it, and until then, or if it
// cannot open it, the first reader decodes every frame. Callers hold the
// playback lock; this object's own lock comes after it, and the decoding
// threads take no other.
class FrameDecodeAhead {
public:
    using Events = std::shared_ptr<std::vector<orvane::Event2D>>;

    // Frames of this many events or more are decoded two ahead: below it a
    // frame costs less than the seek a reader that skips every other frame
    // makes.
    static constexpr size_t kTwoAheadFromEvents = size_t(1) << 18;

    // `decoders`: threads that decode ahead (1 or 2; 2 by default where the
    // machine has two cores or more).
    explicit FrameDecodeAhead(unsigned decoders = defaultDecoders(),
                              size_t twoAheadFromEvents = kTwoAheadFromEvents);
    ~FrameDecodeAhead();
    FrameDecodeAhead(const FrameDecodeAhead&) = delete;
    FrameDecodeAhead& operator=(const FrameDecodeAhead&) = delete;

    static unsigned defaultDecoders();

    // The reader frames come from (null: none), positioned at the start of
    // the recording, and the file it reads (empty: no second reader) with the
    // options it was opened with. Drops what was decoded ahead.
    void setReader(orvane::DvsFileReader* reader, uint64_t recordingStartUs, const std::string& path = {},
                   const orvane::formats::OpenOptions& options = {});

    // The next frame (null at the end of the recording); the position moves
    // to its end. Unless the recording ended, the frames after it are decoded
    // ahead, for the same span and window.
    Events next(uint64_t spanUs, uint64_t windowUs);
    // The next frame, without decoding ahead (a step or a seek while paused).
    Events readOne(uint64_t spanUs, uint64_t windowUs);
    // Moves the position to that time; false (position unchanged) when the
    // reader refuses it.
    bool seek(uint64_t timestamp);
    // The end of the last frame read, or the time of the last seek.
    uint64_t position() const;
    // A second reader of the file is open and decodes frames.
    bool twoReaders() const;
    // For tests: the second decoding thread, if there is one, is done opening
    // its reader for the current file, whether it could or not.
    bool secondReaderSettledForTests() const;

private:
    enum class Job { None, Requested, Decoding, Ready };

    // One decoding thread and the frame it was asked for.
    struct Decoder {
        Job job = Job::None;
        uint64_t from = 0;
        uint64_t span = 0;
        uint64_t window = 0;
        Events frame;
        std::thread thread;
    };

    // Waits for the decodes in progress and forgets every frame; lock held.
    void dropLocked(std::unique_lock<std::mutex>& lock);
    Events readLocked(uint64_t spanUs, uint64_t windowUs);
    // Asks an idle decoder for the frame at `from`, unless one has it.
    void requestLocked(uint64_t from, uint64_t spanUs, uint64_t windowUs);
    bool usable(size_t d) const;
    void run(size_t d);

    mutable std::mutex mutex;
    std::condition_variable changed;
    orvane::DvsFileReader* reader = nullptr;
    std::string path;                            // the file of `reader`, for the second reader
    orvane::formats::OpenOptions openOptions;    // what `reader` was opened with
    uint64_t readerEpoch = 0;                    // counts setReader calls
    std::unique_ptr<orvane::DvsFileReader> own;  // the second reader (second thread only)
    uint64_t ownEpoch = 0;                       // the setReader call `own` belongs to
    bool ownReady = false;                       // `own` is open for the current reader
    uint64_t start = 0;                          // the recording's first time
    uint64_t current = 0;                        // the playback's position
    bool quit = false;
    const size_t twoAheadFrom;
    std::vector<Decoder> decoders;
};
