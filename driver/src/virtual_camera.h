// The camera behind a DvsCamera handle: a virtual camera whose driver thread
// produces runs (a demo scene or scripted runs), delivers them to the
// registered callbacks and hands them to a recording.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "camera_slot.h"
#include "orvane/driver.h"

namespace orvane::detail {

class Recorder;

class VirtualCamera final : public DvsCamera {
public:
    explicit VirtualCamera(std::shared_ptr<CameraSlot> slot);
    // Ends the driver thread and completes a recording in progress.
    ~VirtualCamera();

    bool isConnected() override;
    uint32_t addEventCallback(EventCallback callback) override;
    void removeEventCallback(uint32_t id) override;
    uint16_t getWidth() override;
    uint16_t getHeight() override;
    bool isRecording() override;
    void start() override;
    void stop() override;
    void startRecording(std::string path) override;
    void stopRecording() override;

private:
    void driverMain();
    void deliver(const std::vector<Event2D>& run);
    bool onDriverThread() const;
    uint64_t nowUs() const;

    const std::shared_ptr<CameraSlot> slot;
    const std::chrono::steady_clock::time_point origin;  // time 0 of the demo scene

    // Callbacks (the base class's table) are called with callbackMutex held,
    // and the run is queued for a recording before it is released, so
    // removing a callback or stopping a recording waits for a delivery in
    // progress. On the driver thread itself (from inside a callback) changes
    // wait until the delivery ends.
    std::mutex callbackMutex;
    std::vector<uint32_t> removedInDelivery;
    std::vector<std::pair<uint32_t, EventCallback>> addedInDelivery;

    // True between start and stop; read under callbackMutex by the delivery,
    // so that once stop() returns no callback runs or will run.
    std::atomic<bool> callbacksOn{false};

    // Guarded by slot->mutex.
    bool streaming = false;  // between start and stop
    bool recording = false;  // a recorder exists
    bool quit = false;

    std::mutex recorderMutex;  // guards recorder
    std::unique_ptr<Recorder> recorder;

    std::thread thread;
};

}  // namespace orvane::detail
