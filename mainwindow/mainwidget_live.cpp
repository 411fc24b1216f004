// The live camera in the window: the play and record buttons drive the live
// camera controller, whose signals switch the layout, check the buttons and
// start the frame timer that hands the canvas to the view every 33 ms.
#include "mainwindow/MainWidget.h"

#include <QDateTime>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include "mainwindow/ui_MainWidget.h"
#include "platform/SettingsStore.h"
#include "sources/LiveCameraController.h"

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

void MainWidget::initLiveCamera()
{
    LiveCameraController* c = live.get();
    connect(c, &LiveCameraController::opened, this, &MainWidget::showOpenedCamera);
    connect(c, &LiveCameraController::streamingChanged, this, [this](bool on) {
        if (on) {
            frameTimer->start(33);
        } else {
            frameTimer->stop();
        }
        if (sourceMode == kLiveCamera || !on) ui->pb_play->setChecked(on);
    });
    connect(c, &LiveCameraController::recordingChanged, ui->pb_record, &QPushButton::setChecked);
    connect(c, &LiveCameraController::eventsLost, this, &MainWidget::reportLostEvents);
    connect(ui->pb_record, &QPushButton::clicked, this, &MainWidget::recordClicked);
}

void MainWidget::showOpenedCamera(const QString& serial)
{
    emit setShowCameraLiveUI(true);
    emit resetShowCameraFormTitle(true);
    emit toShowCameraSerial(serial);
    setSource(kLiveCamera);
}

void MainWidget::recordClicked()
{
    if (sourceMode == kNetworkStream) {
        recordNetworkStream();
        return;
    }
    if (!live->isConnected()) {
        qDebug() << "Please connect camera first.";
        ui->pb_record->setChecked(false);
        // A recording of a camera that went away is still ended here, so that
        // its file is complete when the button shows it stopped.
        if (!live->isRecording()) {
            return;
        }
    }
    if (live->isRecording()) {
        live->stopRecording();
        return;
    }
    // The button shows recording only once it has started, not while asking
    // for the file name.
    ui->pb_record->setChecked(false);
    const QString proposed =
        settingsStore->outputRawFilePath + "/" + QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss");
    const QString fileName = withRawExtension(
        QFileDialog::getSaveFileName(this, tr("Save As"), proposed, tr("Zezer AroDeze Files (*.raw)")));
    if (fileName.isEmpty()) {
        return;
    }
    if (live->startRecording(fileName)) {
        settingsStore->outputRawFilePath = QFileInfo(fileName).path();
    }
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
