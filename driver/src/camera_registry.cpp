// The list of virtual cameras and its testing interface (orvane/virtual_camera.h).
#include <chrono>

#include "camera_slot.h"
#include "orvane/virtual_camera.h"
#include "recorder.h"

namespace orvane {
namespace detail {

// Built on first use, and the constructor adds the demo camera, so the first caller already sees
// it.
CameraRegistry& CameraRegistry::instance()
{
    static CameraRegistry registry;
    return registry;
}

CameraRegistry::CameraRegistry()
{
    add(virtual_camera::kDemoSerial, 1280, 720, true);
}

// Returns a copy of the shared pointers taken under the lock, and unplugged slots are included;
// callers such as getCameraDescs filter on connected.
std::vector<std::shared_ptr<CameraSlot>> CameraRegistry::list()
{
    std::lock_guard<std::mutex> lock(mutex);
    return slots;
}

// Unplugged slots are still found, because unplug only clears connected and leaves the slot in the
// list.
std::shared_ptr<CameraSlot> CameraRegistry::find(const std::string& serial)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& s : slots)
        if (s->description.serial == serial) return s;
    return nullptr;
}

// Fails while a connected camera has this serial. An unplugged one is replaced by a new slot, so
// handles to the old camera keep the old record.
bool CameraRegistry::add(const std::string& serial, uint16_t width, uint16_t height, bool demo)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = slots.begin(); it != slots.end(); ++it) {
        if ((*it)->description.serial != serial) continue;
        if ((*it)->connected) return false;
        slots.erase(it);  // an unplugged camera of that serial is plugged in again
        break;
    }
    CameraDescription d;
    d.serial = serial;
    d.model = demo ? "Virtual demo camera" : "Virtual scripted camera";
    d.connection = "virtual";
    d.width = width;
    d.height = height;
    // The index is the position at adding and is not renumbered later; getCameraDescs assigns its
    // own.
    d.index = int32_t(slots.size());
    slots.push_back(std::make_shared<CameraSlot>(std::move(d), demo));
    slots.back()->writerGate = std::make_shared<WriterGate>();
    return true;
}

// The list is emptied under the registry lock, then each slot is disconnected under its own lock,
// so the two locks are never held together. Waiters on changed wake and see connected false.
void CameraRegistry::clear()
{
    std::vector<std::shared_ptr<CameraSlot>> old;
    {
        std::lock_guard<std::mutex> lock(mutex);
        old.swap(slots);
    }
    for (const auto& s : old) {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->connected = false;
        s->changed.notify_all();
    }
}

// Clearing and adding are two separately locked steps, so another thread may see an empty list in
// between.
void CameraRegistry::reset()
{
    clear();
    add(virtual_camera::kDemoSerial, 1280, 720, true);
}

}  // namespace detail

namespace virtual_camera {

using detail::CameraRegistry;

bool addScripted(const std::string& serial, uint16_t width, uint16_t height)
{
    return CameraRegistry::instance().add(serial, width, height, false);
}

bool addDemo(const std::string& serial, uint16_t width, uint16_t height)
{
    return CameraRegistry::instance().add(serial, width, height, true);
}

void clear()
{
    CameraRegistry::instance().clear();
}

void reset()
{
    CameraRegistry::instance().reset();
}

bool pushRun(const std::string& serial, std::vector<Event2D> run)
{
    auto slot = CameraRegistry::instance().find(serial);
    // Demo cameras make their own events and take no scripted runs.
    if (!slot || slot->demo) return false;
    std::lock_guard<std::mutex> lock(slot->mutex);
    slot->runs.push_back(std::move(run));
    slot->changed.notify_all();
    return true;
}

bool waitUntilDelivered(const std::string& serial, int timeoutMs)
{
    auto slot = CameraRegistry::instance().find(serial);
    if (!slot) return false;
    std::unique_lock<std::mutex> lock(slot->mutex);
    // The predicate is tested before waiting, so an idle camera returns true at once. False means
    // the timeout passed with runs still queued or one still being delivered.
    return slot->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return slot->runs.empty() && !slot->delivering; });
}

bool lastRecording(const std::string& serial, RecordingReport& report)
{
    auto slot = CameraRegistry::instance().find(serial);
    if (!slot) return false;
    std::lock_guard<std::mutex> lock(slot->mutex);
    if (!slot->recorded) return false;
    report = slot->lastRecording;
    return true;
}

bool setRecordingQueueLimit(const std::string& serial, uint64_t maxQueuedEvents)
{
    auto slot = CameraRegistry::instance().find(serial);
    if (!slot) return false;
    std::lock_guard<std::mutex> lock(slot->mutex);
    slot->recordingQueueLimit = maxQueuedEvents;
    return true;
}

bool holdRecordingWriter(const std::string& serial, bool hold)
{
    auto slot = CameraRegistry::instance().find(serial);
    if (!slot) return false;
    slot->writerGate->hold(hold);
    return true;
}

bool setOpenFails(const std::string& serial, bool fails)
{
    auto slot = CameraRegistry::instance().find(serial);
    if (!slot) return false;
    std::lock_guard<std::mutex> lock(slot->mutex);
    // openCamera checks this flag even when a handle is already open, so a set flag makes further
    // opens fail while existing handles are untouched.
    slot->openFails = fails;
    return true;
}

bool unplug(const std::string& serial)
{
    auto& registry = CameraRegistry::instance();
    auto slot = registry.find(serial);
    if (!slot) return false;
    {
        std::lock_guard<std::mutex> lock(slot->mutex);
        slot->connected = false;
        slot->changed.notify_all();
    }
    return true;
}

}  // namespace virtual_camera
}  // namespace orvane
