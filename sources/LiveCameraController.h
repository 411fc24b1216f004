#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "filters/FilterSettings.h"
#include "orvane/driver.h"
#include "sources/SourceFilters.h"

class EventFrameCanvas;
class QTimer;
class RecordingLossCheck;

// The live camera, without a widget: opening and closing it, its stream
// (whose event callback draws into the canvas), and recording its raw stream
// to a file with the check of what the file lost.
//
// The event callback runs on the driver's thread: it only draws into the
// canvas (under the canvas lock), counts the events for the loss check and
// stores the last timestamp. While streaming, a timer asks the view for a
// frame every 33 ms on the GUI thread. Every other member runs on the GUI
// thread.
class LiveCameraController : public QObject {
    Q_OBJECT

public:
    LiveCameraController(EventFrameCanvas& canvas, QObject* parent = nullptr);
    // Stops a running stream: no callback outlives the controller.
    ~LiveCameraController() override;

    LiveCameraController(const LiveCameraController&) = delete;
    LiveCameraController& operator=(const LiveCameraController&) = delete;

    std::vector<orvane::CameraDescription> cameras();
    // Opening a camera takes two steps, so that the blocking one can run on a
    // worker thread: connect() opens the camera (blocking, any thread), then
    // start() takes the handle in place of the previous one, which is
    // released whether the open succeeded or not, and starts its stream;
    // false (logged) when the open failed.
    std::shared_ptr<orvane::DvsCamera> connect(const QString& serial);
    bool start(std::shared_ptr<orvane::DvsCamera> handle, const QString& serial);
    // Stops the stream and releases the camera.
    void close();

    bool isOpen() const { return camera_ != nullptr; }
    bool isConnected() const { return camera_ && camera_->isConnected(); }
    bool isStreaming() const { return streaming.load(); }
    bool isRecording() const { return recording; }
    std::shared_ptr<orvane::DvsCamera> camera() const { return camera_; }
    uint32_t callbackId() const { return callback; }
    // The last event's timestamp, microseconds (0 before any event).
    uint64_t lastTimestamp() const { return lastEventTimestamp.load(); }
    // The loss check of the recordings.
    RecordingLossCheck* lossCheck() const { return recordingLossCheck; }

    // The filters of the events drawn from the next run on (any thread); they
    // stay for the next camera. A recording keeps what the camera sent.
    void setFilterSettings(const filters::FilterSettings& settings) { sourceFilters.setSettings(settings); }
    uint64_t filteredEventsIn() const { return sourceFilters.eventsIn(); }
    uint64_t filteredEventsOut() const { return sourceFilters.eventsOut(); }
    // Learns a hot-pixel mask from the next spanUs of the stream; the mask,
    // once learned, is taken (once) with takeLearnedMask().
    void learnHotPixels(uint64_t spanUs) { sourceFilters.learnHotPixels(spanUs); }
    std::unique_ptr<filters::HotPixelMask> takeLearnedMask() { return sourceFilters.takeLearnedMask(); }

    // What the event callback does with a run of events.
    void drawEvents(const orvane::Event2D* first, const orvane::Event2D* last);

public Q_SLOTS:
    // Starts or stops the stream. A camera that went away while streaming is
    // still torn down, so that no timer, callback or stream outlives the stop.
    void toggleStream();
    // Starts recording the stream to that file; false when there is no
    // connected camera.
    bool startRecording(const QString& fileName);
    // Ends the recording in progress: the file is complete on return.
    void stopRecording();

Q_SIGNALS:
    // A camera was opened and its stream starts.
    void opened(const QString& serial);
    // Streaming or stopped; also emitted when a request to stream was refused.
    void streamingChanged(bool streaming);
    // Recording or not; also emitted when a request to record was refused.
    void recordingChanged(bool recording);
    // Time for the view to show the canvas (GUI thread).
    void frameReady();
    // A recording lacks `lost` of the `delivered` events the camera sent
    // while it ran.
    void eventsLost(const QString& path, quint64 lost, quint64 delivered);

private:
    void stopStream();

    EventFrameCanvas& canvas;
    // Used by the event callback on the driver's thread.
    SourceFilters sourceFilters;
    orvane::DvsCameraManager cameraManager;
    std::shared_ptr<orvane::DvsCamera> camera_;
    uint32_t callback = 0;
    std::atomic<bool> streaming{false};
    // Written on the driver's callback thread, read on the GUI thread.
    std::atomic<uint64_t> lastEventTimestamp{0};
    bool recording = false;
    // Compares what the camera delivered while recording with the file.
    RecordingLossCheck* recordingLossCheck;
    QTimer* frameTimer;
};
