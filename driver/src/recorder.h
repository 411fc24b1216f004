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

class Recorder {
public:
    // Opens the file and starts the writer thread; an empty pointer (and the
    // reason on standard error) when the file cannot be created.
    static std::unique_ptr<Recorder> start(const std::string& path, const CameraDescription& camera);
    // Writes everything queued, closes the file and ends the thread.
    ~Recorder();

    // Queues a copy of one run.
    void push(const Event2D* first, const Event2D* last);
    // Writes everything queued, closes the file, ends the thread and says
    // what the recording did. Nothing may be pushed after it.
    virtual_camera::RecordingReport finish();

    // Queued events beyond which runs are dropped (and reported) rather than
    // letting memory grow without bound when the disk cannot keep up. The
    // runs the writer thread is encoding count until they are written.
    static constexpr size_t kMaxQueuedEvents = size_t(64) << 20;

private:
    explicit Recorder(std::string path);
    void writerMain();

    const std::string path;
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
