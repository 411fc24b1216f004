#include "virtual_camera.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "demo_scene.h"
#include "recorder.h"

namespace orvane::detail {
namespace {

constexpr auto kTick = std::chrono::milliseconds(1);
// A demo run never covers more than this, even after a stall.
constexpr uint64_t kMaxRunUs = 20000;
// The camera whose callbacks this thread is calling right now, if any.
thread_local const VirtualCamera* deliveringCamera = nullptr;
// Callback ids are unique in the process, so an id is never given out twice.
std::atomic<uint32_t> nextCallbackId{1};

// ORVANE_RECORDING_QUEUE_LIMIT (events): the bound of every recording's queue
// in a program that cannot call setRecordingQueueLimit (the viewer under an
// end-to-end test); 0 when unset.
uint64_t queueLimitFromEnvironment()
{
    const char* value = std::getenv("ORVANE_RECORDING_QUEUE_LIMIT");
    return value ? std::strtoull(value, nullptr, 10) : 0;
}

}  // namespace

VirtualCamera::VirtualCamera(std::shared_ptr<CameraSlot> slot_)
    : slot(std::move(slot_)), origin(std::chrono::steady_clock::now())
{
    description = slot->description;
    thread = std::thread(&VirtualCamera::driverMain, this);
}

VirtualCamera::~VirtualCamera()
{
    {
        std::lock_guard<std::mutex> lock(slot->mutex);
        quit = true;
        slot->delivering = false;
        slot->changed.notify_all();
    }
    if (thread.joinable()) {
        if (onDriverThread())
            thread.detach();  // released from inside a callback
        else
            thread.join();
    }
    stopRecording();
}

bool VirtualCamera::onDriverThread() const
{
    return deliveringCamera == this;
}

uint64_t VirtualCamera::nowUs() const
{
    return uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - origin)
            .count());
}

bool VirtualCamera::isConnected()
{
    return slot->connected;
}

uint32_t VirtualCamera::addEventCallback(EventCallback callback)
{
    const uint32_t id = nextCallbackId.fetch_add(1);
    if (onDriverThread()) {
        addedInDelivery.emplace_back(id, std::move(callback));
        return id;
    }
    std::lock_guard<std::mutex> lock(callbackMutex);
    callbacks.emplace(id, std::move(callback));
    return id;
}

void VirtualCamera::removeEventCallback(uint32_t id)
{
    if (onDriverThread()) {
        removedInDelivery.push_back(id);
        return;
    }
    std::lock_guard<std::mutex> lock(callbackMutex);
    callbacks.erase(id);
}

uint16_t VirtualCamera::getWidth()
{
    return description.width;
}

uint16_t VirtualCamera::getHeight()
{
    return description.height;
}

bool VirtualCamera::isRecording()
{
    std::lock_guard<std::mutex> lock(recorderMutex);
    return recorder != nullptr;
}

void VirtualCamera::start()
{
    callbacksOn = true;
    std::lock_guard<std::mutex> lock(slot->mutex);
    streaming = true;
    slot->changed.notify_all();
}

void VirtualCamera::stop()
{
    callbacksOn = false;
    {
        std::lock_guard<std::mutex> lock(slot->mutex);
        streaming = false;
        slot->changed.notify_all();
    }
    // Wait for a delivery in progress (unless called from inside it).
    if (!onDriverThread()) std::lock_guard<std::mutex> wait(callbackMutex);
}

void VirtualCamera::startRecording(std::string path)
{
    stopRecording();
    Recorder::Options options;
    {
        std::lock_guard<std::mutex> lock(slot->mutex);
        if (slot->recordingQueueLimit)
            options.maxQueuedEvents = size_t(slot->recordingQueueLimit);
        else if (const uint64_t limit = queueLimitFromEnvironment())
            options.maxQueuedEvents = size_t(limit);
        options.gate = slot->writerGate;
    }
    std::unique_ptr<Recorder> r = Recorder::start(path, description, std::move(options));
    if (!r) return;
    {
        std::lock_guard<std::mutex> lock(recorderMutex);
        recorder = std::move(r);
    }
    std::lock_guard<std::mutex> lock(slot->mutex);
    recording = true;
    slot->changed.notify_all();
}

void VirtualCamera::stopRecording()
{
    std::unique_ptr<Recorder> r;
    {
        // A run whose callbacks have been called is handed to the recording
        // too before it stops: the file holds every event the callbacks saw
        // before this call (unless called from inside a callback).
        std::unique_lock<std::mutex> delivery(callbackMutex, std::defer_lock);
        if (!onDriverThread()) delivery.lock();
        std::lock_guard<std::mutex> lock(recorderMutex);
        r.swap(recorder);
    }
    {
        std::lock_guard<std::mutex> lock(slot->mutex);
        recording = false;
    }
    if (!r) return;
    const virtual_camera::RecordingReport report = r->finish();  // writes out the queue, closes the file
    r.reset();
    std::lock_guard<std::mutex> lock(slot->mutex);
    slot->recorded = true;
    slot->lastRecording = report;
}

void VirtualCamera::deliver(const std::vector<Event2D>& run)
{
    if (run.empty()) return;
    const Event2D* first = run.data();
    const Event2D* last = first + run.size();
    // Held until the run is also queued for a recording, so that stopRecording
    // never ends the file between the two.
    std::lock_guard<std::mutex> delivery(callbackMutex);
    if (callbacksOn) {
        deliveringCamera = this;
        for (auto& entry : callbacks) {
            if (std::find(removedInDelivery.begin(), removedInDelivery.end(), entry.first) !=
                removedInDelivery.end())
                continue;
            entry.second(first, last);
        }
        deliveringCamera = nullptr;
        for (uint32_t id : removedInDelivery) callbacks.erase(id);
        for (auto& added : addedInDelivery) callbacks.emplace(added.first, std::move(added.second));
        removedInDelivery.clear();
        addedInDelivery.clear();
    }
    std::lock_guard<std::mutex> lock(recorderMutex);
    if (recorder) recorder->push(first, last);
}

void VirtualCamera::driverMain()
{
    DemoScene scene(description.width, description.height);
    std::vector<Event2D> run;
    bool wasProducing = false;
    uint64_t lastUs = 0;
    auto nextTick = std::chrono::steady_clock::now();

    std::unique_lock<std::mutex> lock(slot->mutex);
    while (!quit) {
        const bool producing = (streaming || recording) && slot->connected;
        if (!producing) {
            wasProducing = false;
            slot->changed.wait(lock);
            continue;
        }
        if (slot->demo) {
            const uint64_t now = nowUs();
            if (!wasProducing) {
                lastUs = now;
                nextTick = std::chrono::steady_clock::now();
            }
            wasProducing = true;
            const uint64_t from = std::max(lastUs, now > kMaxRunUs ? now - kMaxRunUs : 0);
            lastUs = now;
            lock.unlock();
            run.clear();
            scene.generate(from, now, run);
            deliver(run);
            lock.lock();
            nextTick += kTick;
            const auto now2 = std::chrono::steady_clock::now();
            if (nextTick < now2) nextTick = now2;
            slot->changed.wait_until(lock, nextTick, [&] { return quit; });
        } else {
            wasProducing = true;
            if (slot->runs.empty()) {
                slot->changed.wait(lock);
                continue;
            }
            run = std::move(slot->runs.front());
            slot->runs.pop_front();
            slot->delivering = true;
            lock.unlock();
            deliver(run);
            lock.lock();
            slot->delivering = false;
            slot->changed.notify_all();
        }
    }
}

}  // namespace orvane::detail
