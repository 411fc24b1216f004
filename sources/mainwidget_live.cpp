// Live camera: the start of an opened camera, the live stream with its event
// callback, and recording the camera's raw stream to a file.
//
// The callback runs on the driver's thread: it only draws into the canvas
// (under the canvas lock) and stores the last timestamp; frameTimer hands a
// frame to the view every 33 ms on the GUI thread.
#include "mainwindow/MainWidget.h"

#include <QDateTime>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <QLocale>

#include "app/SettingsStore.h"
#include "mainwindow/ui_MainWidget.h"
#include "platform/driverPath.h"
#include "sources/RecordingLossCheck.h"

// ---- Opening a camera -----------------------------------------------------

std::shared_ptr<orvane::DvsCamera> MainWidget::connectCamera(const QString& serial)
{
    return cameraManager.openCamera(serial.toStdString());
}

void MainWidget::startOpenedCamera(std::shared_ptr<orvane::DvsCamera> opened, const QString& serial)
{
    // The new handle replaces the previous one, which is released, whether
    // the open succeeded or not.
    camera = std::move(opened);
    if (!camera) {
        qDebug().noquote() << "Open camera: " + serial + " failed.";
        return;
    }
    emit setShowCameraLiveUI(true);
    emit resetShowCameraFormTitle(true);
    emit toShowCameraSerial(serial);
    sourceMode = kLiveCamera;
    ui->pb_play->click();
}

// ---- Live stream ----------------------------------------------------------

void MainWidget::toggleLiveStream()
{
    const bool connected = camera && camera->isConnected();
    if (!connected) {
        qDebug() << "Please connect camera first.";
        ui->pb_play->setChecked(false);
        // A camera that went away while streaming is still torn down, so that
        // no timer, callback or stream outlives the stop.
        if (!(camera && playing.load())) {
            return;
        }
    }
    if (playing.load()) {
        qDebug() << "stop camera.";
        frameTimer->stop();
        camera->removeEventCallback(callbackId);
        ui->pb_play->setChecked(false);
        camera->stop();
        playing.exchange(false);
        if (recording) recordingLossCheck->streamStopped();
        return;
    }
    qDebug() << "start camera.";
    callbackId = camera->addEventCallback(
        [this](const orvane::Event2D* first, const orvane::Event2D* last) { drawLiveEvents(first, last); });
    camera->start();
    frameTimer->start(33);
    playing.exchange(true);
    ui->pb_play->setChecked(true);
}

void MainWidget::drawLiveEvents(const orvane::Event2D* first, const orvane::Event2D* last)
{
    if (first == last) {
        return;  // an empty run has no last event
    }
    recordingLossCheck->delivered(uint64_t(last - first));
    canvas.drawEvents(first, last);
    lastLiveTimestamp.store((last - 1)->timestamp);
}

// ---- Recording ------------------------------------------------------------

namespace {

// A name chosen without an extension gets ".raw", so that the recording is
// listed by the Open Recording dialog (whose filter is *.raw); a name with an
// extension is kept as it is.
QString withRawExtension(const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty()) {
        return fileName;
    }
    return fileName + ".raw";
}

}  // namespace

void MainWidget::on_pb_record_clicked()
{
    if (!camera || !camera->isConnected()) {
        qDebug() << "Please connect camera first.";
        ui->pb_record->setChecked(false);
        // A recording of a camera that went away is still ended here, so that
        // its file is complete when the button shows it stopped.
        if (!(camera && recording)) {
            return;
        }
    }
    if (recording) {
        qDebug() << "stop recording";
        recording = false;
        ui->pb_record->setChecked(false);
        stopCameraRecording();
        return;
    }
    recording = true;
    // The button shows recording only once it has started, not while asking
    // for the file name.
    ui->pb_record->setChecked(false);
    const QString proposed =
        settingsStore->outputRawFilePath + "/" + QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss");
    const QString fileName = withRawExtension(
        QFileDialog::getSaveFileName(this, tr("Save As"), proposed, tr("Zezer AroDeze Files (*.raw)")));
    if (fileName.isEmpty()) {
        recording = false;
        ui->pb_record->setChecked(false);
        return;
    }
    camera->startRecording(driverPath(fileName));
    recordingLossCheck->recordingStarted(fileName, playing.load());
    ui->pb_record->setChecked(true);
    settingsStore->outputRawFilePath = QFileInfo(fileName).path();
}

void MainWidget::stopCameraRecording()
{
    recordingLossCheck->recordingStopping();
    camera->stopRecording();
    recordingLossCheck->recordingStopped();
}

void MainWidget::reportLostEvents(const QString& path, quint64 lost, quint64 delivered)
{
    const QLocale locale;
    const QString text =
        QStringLiteral("The recording lost %1 of %2 events (they could not be written in time): %3")
            .arg(locale.toString(lost), locale.toString(delivered), QFileInfo(path).fileName());
    qWarning().noquote() << text;
    showNotice(text);
}
