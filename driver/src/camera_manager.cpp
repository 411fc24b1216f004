// DvsCameraManager: the list of cameras and opening them by serial.
#include "camera_slot.h"
#include "orvane/driver.h"
#include "virtual_camera.h"

namespace orvane {

DvsCameraManager::DvsCameraManager() = default;

const std::vector<CameraDescription> DvsCameraManager::getCameraDescs()
{
    std::vector<CameraDescription> descs;
    int32_t index = 0;
    for (const auto& slot : detail::CameraRegistry::instance().list()) {
        if (!slot->connected) continue;
        CameraDescription d = slot->description;
        d.index = index++;
        descs.push_back(std::move(d));
    }
    return descs;
}

std::shared_ptr<DvsCamera> DvsCameraManager::openCamera(std::string serial)
{
    std::shared_ptr<detail::CameraSlot> slot = detail::CameraRegistry::instance().find(serial);
    if (!slot || !slot->connected) return nullptr;
    std::lock_guard<std::mutex> lock(slot->mutex);
    if (slot->openFails || !slot->connected) return nullptr;
    // The list keeps the record, not the camera: the last handle released closes it.
    openedCameras[serial] = slot;
    if (std::shared_ptr<DvsCamera> camera = slot->opened.lock()) return camera;
    std::shared_ptr<DvsCamera> camera = std::make_shared<detail::VirtualCamera>(slot);
    slot->opened = camera;
    return camera;
}

}  // namespace orvane
