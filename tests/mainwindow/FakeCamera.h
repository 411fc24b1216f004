#pragma once

#include <QStringList>

#include <functional>
#include <memory>

#include "orvane/driver.h"

// A camera that only records which of its operations ran, in order.
class FakeCamera final : public orvane::DvsCamera {
public:
    explicit FakeCamera(QStringList* log) : calls(log) {}

    bool isConnected() override { return true; }
    uint32_t addEventCallback(orvane::EventCallback) override
    {
        calls->append("addEventCallback");
        return 7;
    }
    void removeEventCallback(uint32_t id) override
    {
        if (onRemove) onRemove();
        calls->append(QString("removeEventCallback %1").arg(id));
    }
    uint16_t getWidth() override { return 1280; }
    uint16_t getHeight() override { return 720; }
    bool isRecording() override { return false; }
    void start() override { calls->append("start"); }
    void stop() override { calls->append("stop"); }
    void startRecording(std::string) override { calls->append("startRecording"); }
    void stopRecording() override { calls->append("stopRecording"); }

    std::function<void()> onRemove;  // runs first in removeEventCallback

private:
    QStringList* calls;
};

inline std::shared_ptr<orvane::DvsCamera> makeFakeCamera(QStringList* log)
{
    auto* camera = new FakeCamera(log);
    // DvsCamera's destructor is not virtual: delete through the concrete type.
    return std::shared_ptr<orvane::DvsCamera>(camera, [camera](orvane::DvsCamera*) { delete camera; });
}
