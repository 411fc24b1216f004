/*
 * Runs a live camera from the GUI thread. start() takes a handle opened elsewhere and begins
 * streaming. toggleStream and stopStream add and remove the driver callback, which filters events
 * into the canvas. A 33 ms timer emits frameReady for the view. RecordingLossCheck is told of each
 * recording step and of every delivered run, so it can compare the counts with the file.
 */
#include "sources/LiveCameraController.h"

#include <QDebug>
#include <QTimer>

#include "display/EventFrameCanvas.h"
#include "platform/driverPath.h"
#include "sources/RecordingLossCheck.h"

LiveCameraController::LiveCameraController(EventFrameCanvas& canvas, QObject* parent)
    : QObject(parent),
      canvas(canvas),
      recordingLossCheck(new RecordingLossCheck(this)),
      frameTimer(new QTimer(this))
{
    QObject::connect(frameTimer, &QTimer::timeout, this, &LiveCameraController::frameReady);
    QObject::connect(recordingLossCheck, &RecordingLossCheck::eventsLost, this,
                     &LiveCameraController::eventsLost);
}

LiveCameraController::~LiveCameraController()
{
    // Removing the callback here keeps the driver from calling drawEvents on a destroyed object.
    if (streaming && camera_) {
        stopStream();
    }
}

std::vector<orvane::CameraDescription> LiveCameraController::cameras()
{
    return cameraManager.getCameraDescs();
}

std::shared_ptr<orvane::DvsCamera> LiveCameraController::connect(const QString& serial)
{
    return cameraManager.openCamera(serial.toStdString());
}

bool LiveCameraController::start(std::shared_ptr<orvane::DvsCamera> handle, const QString& serial)
{
    // The previous camera is released even when the new handle is null.
    close();
    camera_ = std::move(handle);
    if (!camera_) {
        qDebug().noquote() << "Open camera: " + serial + " failed.";
        return false;
    }
    // The camera's frames are the sensor's, whatever a recording left.
    canvas.setSize(EventFrameCanvas::kWidth, EventFrameCanvas::kHeight);
    emit opened(serial);
    toggleStream();
    return true;
}

void LiveCameraController::close()
{
    if (recording) {
        stopRecording();
    }
    if (streaming && camera_) {
        stopStream();
    }
    camera_.reset();
}

void LiveCameraController::toggleStream()
{
    if (!isConnected()) {
        qDebug() << "Please connect camera first.";
        emit streamingChanged(false);
        // A camera that disconnected while streaming falls through to stopStream. Otherwise there
        // is nothing to stop.
        if (!(camera_ && streaming.load())) {
            return;
        }
    }
    if (streaming.load()) {
        qDebug() << "stop camera.";
        stopStream();
        return;
    }
    qDebug() << "start camera.";
    sourceFilters.setSensorSize(camera_->getWidth(), camera_->getHeight());
    // The filters are sized and restarted before the callback is added, so the first run is
    // filtered at this camera's sensor size.
    sourceFilters.restart();
    callback = camera_->addEventCallback(
        [this](const orvane::Event2D* first, const orvane::Event2D* last) { drawEvents(first, last); });
    camera_->start();
    frameTimer->start(33);
    streaming = true;
    emit streamingChanged(true);
}

void LiveCameraController::stopStream()
{
    frameTimer->stop();
    camera_->removeEventCallback(callback);
    camera_->stop();
    streaming = false;
    // The loss check hears of the stop only while a recording runs.
    if (recording) {
        recordingLossCheck->streamStopped();
    }
    emit streamingChanged(false);
}

void LiveCameraController::drawEvents(const orvane::Event2D* first, const orvane::Event2D* last)
{
    if (first == last) {
        return;  // an empty run has no last event
    }
    // Every delivered event is counted before filtering, because the recording holds the
    // unfiltered stream.
    recordingLossCheck->delivered(uint64_t(last - first));
    const SourceFilters::Run run = sourceFilters.filter(first, last);
    canvas.drawEvents(run.first, run.last);
    // This is the last raw event, so the timestamp advances even when the filters drop the whole
    // run.
    lastEventTimestamp.store((last - 1)->timestamp);
}

// ---- Recording ------------------------------------------------------------

bool LiveCameraController::startRecording(const QString& fileName)
{
    if (!isConnected() || recording) {
        // A refused request still emits the unchanged state, so listeners resynchronise.
        emit recordingChanged(recording);
        return false;
    }
    recording = true;
    camera_->startRecording(driverPath(fileName));
    recordingLossCheck->recordingStarted(fileName, streaming.load());
    emit recordingChanged(true);
    return true;
}

void LiveCameraController::stopRecording()
{
    if (!recording) {
        return;
    }
    qDebug() << "stop recording";
    recording = false;
    // recordingStopping and recordingStopped bracket the camera's stopRecording.
    recordingLossCheck->recordingStopping();
    camera_->stopRecording();
    recordingLossCheck->recordingStopped();
    emit recordingChanged(false);
}
