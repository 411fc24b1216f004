// Writes a camera's runs to a raw file from a thread of its own, so that the
// thread delivering the runs never waits for the disk.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "orvane/virtual_camera.h"

namespace orvane::detail {

// Lets a test stop a recording's writer: while held, the writer thread waits
// before each run it writes, so that the queue fills however fast the machine
// is. Shared by the camera's slot and its recorders.
class WriterGate {
public:
    void hold(bool held);
    // Returns at once unless held; then when released.
    void waitWhileHeld();

private:
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
};

struct RecorderOptions {
    // Queued events beyond which runs are dropped (and reported) rather than
    // letting memory grow without bound when the disk cannot keep up. The
    // runs the writer thread is encoding count until they are written.
    static constexpr size_t kMaxQueuedEvents = size_t(64) << 20;

    size_t maxQueuedEvents = kMaxQueuedEvents;
    std::shared_ptr<WriterGate> gate;  // none: the writer never waits
};

class Recorder {
public:
    using Options = RecorderOptions;

    // Opens the file and starts the writer thread; an empty pointer (and the
    // reason on standard error) when the file cannot be created.
    static std::unique_ptr<Recorder> start(const std::string& path, const CameraDescription& camera,
                                           Options options = {});
    // Writes everything queued, closes the file and ends the thread.
    ~Recorder();

    // Queues a copy of one run.
    void push(const Event2D* first, const Event2D* last);
    // Writes everything queued, closes the file, ends the thread and says
    // what the recording did. Nothing may be pushed after it.
    virtual_camera::RecordingReport finish();

private:
    Recorder(std::string path, Options options);
    void writerMain();

    const std::string path;
    const Options options;
    RawFileWriter writer;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::vector<Event2D>> queue;   // runs waiting for the writer thread
    std::vector<std::vector<Event2D>> spare;  // emptied run buffers for reuse
    size_t queuedEvents = 0;                  // in `queue` and being written
    size_t peakQueuedEvents = 0;
    uint64_t pushedEvents = 0;
    uint64_t droppedEvents = 0;
    bool finishing = false;
    std::thread thread;
    virtual_camera::RecordingReport report;  // complete once the thread has ended
};

}  // namespace orvane::detail
