// Opening a source: a camera from the camera list, a recording from the
// Open Recording dialog or from a path.
//
// Opening a source stops a running stream or playback first, so no other
// thread uses the reader or the camera while they change. The driver's
// blocking part of an opening runs on a worker
// thread behind the busy indicator; what follows it runs on the GUI thread.
#include "mainwindow/MainWidget.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

#include "dialogs/CamerasList.h"
#include "dialogs/runWithBusyIndicator.h"
#include "display/ShowImageForm.h"
#include "mainwindow/ui_MainWidget.h"
#include "platform/SettingsStore.h"
#include "sources/LiveCameraController.h"
#include "sources/NetworkStreamController.h"
#include "sources/PlaybackController.h"
#include "sources/recordingFileFilters.h"
#include "timeline/EventRateTimeline.h"

void MainWidget::openCamera()
{
    if (live->isStreaming()) {
        live->toggleStream();
    }
    eventRateTimeline->cancel();
    playback->close();
    stream->close();

    qDebug() << "Search cameras ...";
    const std::vector<orvane::CameraDescription> descriptions = live->cameras();
    qDebug().nospace() << "Search end ... find: " << descriptions.size();

    CamerasList camerasList(descriptions, this);
    QString serial;
    if (camerasList.exec() != QDialog::Accepted || !camerasList.selectedSerial(serial)) {
        return;
    }
    qDebug().noquote() << "Select camera: " + serial;

    std::shared_ptr<orvane::DvsCamera> opened;
    LiveCameraController* camera = live.get();
    runWithBusyIndicator(showImageForm, [camera, &opened, serial] { opened = camera->connect(serial); });
    live->start(std::move(opened), serial);
}

void MainWidget::openRecording()
{
    const QString fileName = QFileDialog::getOpenFileName(
        this, "Select a raw file", settingsStore->inputRawFilePath, recordingFileFilter());
    if (fileName.isEmpty()) {
        return;
    }
    openRecordingFromOutside(fileName);
}

bool MainWidget::openRecordingFile(const QString& fileName, const orvane::formats::OpenOptions& options)
{
    // The folder is remembered for the next Open Recording dialog; a path
    // given outside the dialog may name a folder that does not exist.
    if (QFileInfo(fileName).exists()) {
        settingsStore->inputRawFilePath = QFileInfo(fileName).path();
    }

    // A streaming camera stops and is released (a recording of it ends with
    // a complete file); a playing recording pauses and closes.
    if (live->isStreaming()) {
        live->close();
    }
    stream->close();
    eventRateTimeline->cancel();
    if (!playback->open(fileName, options)) {
        return false;
    }
    PlaybackController* opened = playback.get();
    runWithBusyIndicator(showImageForm, [opened] { opened->load(); });
    if (!playback->start()) {
        return false;
    }
    emit recordingOpened(playback->path());
    return true;
}

bool MainWidget::openRecordingStream(int stream)
{
    if (!playback->isOpen()) return false;
    const QString path = playback->path();
    orvane::formats::OpenOptions options = playback->openOptions();
    options.aedat4Stream = stream;
    if (openRecordingFile(path, options)) return true;
    const QString error = playback->openError();
    showNotice("Cannot open event stream " + QString::number(stream) + " of " + QFileInfo(path).fileName() +
               ": " + (error.isEmpty() ? QString("the file cannot be read") : error));
    return false;
}
