// The library's record of one virtual camera, and the process-wide list of them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orvane/driver.h"
#include "orvane/virtual_camera.h"

namespace orvane::detail {

class WriterGate;

class CameraSlot {
public:
    CameraSlot(CameraDescription desc, bool demo_) : description(std::move(desc)), demo(demo_) {}

    const CameraDescription description;
    const bool demo;                    // a synthetic scene instead of scripted runs
    std::atomic<bool> connected{true};  // false once unplugged

    std::mutex mutex;                       // guards the members below and the open camera's control flags
    std::condition_variable changed;        // runs pushed or delivered, control flags, unplugging
    std::deque<std::vector<Event2D>> runs;  // scripted runs waiting for delivery
    bool delivering = false;                // a run taken from `runs` is being delivered
    bool openFails = false;                 // openCamera gives an empty handle
    std::weak_ptr<DvsCamera> opened;        // the camera while a handle to it exists
    bool recorded = false;                  // a recording has finished
    virtual_camera::RecordingReport lastRecording;  // what it did
    uint64_t recordingQueueLimit = 0;               // 0: the recorder's own bound
    std::shared_ptr<WriterGate> writerGate;         // holds the recordings' writers for tests
};

class CameraRegistry {
public:
    static CameraRegistry& instance();

    std::vector<std::shared_ptr<CameraSlot>> list();
    std::shared_ptr<CameraSlot> find(const std::string& serial);
    bool add(const std::string& serial, uint16_t width, uint16_t height, bool demo);
    void clear();
    void reset();

private:
    CameraRegistry();
    std::mutex mutex;
    std::vector<std::shared_ptr<CameraSlot>> slots;
};

}  // namespace orvane::detail
