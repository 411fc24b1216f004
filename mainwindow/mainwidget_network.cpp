// Network streams in the window: File > Open Network Stream opens the
// controller (other sources close first, and opening another source closes
// the stream), its frames go to the view, the caption shows "host:port" and
// the stream's time (from its first event), a strip over the view the events received per second
// and those skipped drawing; a lost connection is a notice (the controller
// retries), and Record writes the stream to raw EVT 3.0 or AEDAT 4.
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "dialogs/NetworkStreamDialog.h"
#include "display/ShowImageForm.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/ui_MainWidget.h"
#include "platform/SettingsStore.h"
#include "sources/LiveCameraController.h"
#include "sources/NetworkStreamController.h"
#include "sources/PlaybackController.h"
#include "timeline/EventRateTimeline.h"

void MainWidget::initNetworkStream()
{
    NetworkStreamController* s = stream.get();
    QWidget* view = showImageForm;
    streamStatusLabel = new QLabel(view);
    streamStatusLabel->setObjectName("streamStatusStrip");
    streamStatusLabel->setStyleSheet(
        "QLabel { background: rgba(0, 0, 0, 160); color: white; padding: 2px 6px; }");
    streamStatusLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    streamStatusLabel->hide();

    connect(s, &NetworkStreamController::opened, this, [this](const QString& name) {
        emit setShowCameraLiveUI(true);
        emit resetShowCameraFormTitle(true);
        showImageForm->showSourceName(name);
        setSource(kNetworkStream);
        ui->pb_record->setChecked(false);
        showStreamStatus();
    });
    connect(s, &NetworkStreamController::connected, this, [this](const QString& name, int width, int height) {
        ui->pb_play->setChecked(true);
        followFrameSize(QSize(width, height));
        showStreamStatus();
        showNotice(tr("Receiving %1 (%2 x %3)").arg(name).arg(width).arg(height));
    });
    connect(s, &NetworkStreamController::disconnected, this, [this](const QString& why, int retryMs) {
        ui->pb_play->setChecked(false);
        showNotice(tr("The stream %1 was lost (%2); trying again in %3 s")
                       .arg(stream->name(), why)
                       .arg(retryMs / 1000));
        showStreamStatus();
    });
    connect(s, &NetworkStreamController::frameReady, this, &MainWidget::getEventsToShow);
    connect(s, &NetworkStreamController::statisticsChanged, this, &MainWidget::showStreamStatus);
    connect(s, &NetworkStreamController::recordingChanged, this, [this](bool on) {
        if (sourceMode == kNetworkStream) ui->pb_record->setChecked(on);
    });
    connect(s, &NetworkStreamController::recordingFailed, this,
            [this](const QString& why) { showNotice(tr("Recording the stream failed: %1").arg(why)); });
}

void MainWidget::openNetworkStream()
{
    NetworkStreamDialog dialog(settingsStore->recentStreams, this);
    if (dialog.exec() != QDialog::Accepted) return;
    settingsStore->recentStreams =
        NetworkStreamDialog::withRecent(settingsStore->recentStreams, dialog.text());
    // The stream replaces what shows: a camera (its recording ends complete), a recording.
    if (live->isOpen()) live->close();
    eventRateTimeline->cancel();
    playback->close();
    stream->open(dialog.endpoint());
}

void MainWidget::showStreamStatus()
{
    const bool shown = sourceMode == kNetworkStream && stream->isOpen();
    if (shown) {
        const QLocale locale;
        streamStatusLabel->setText(tr("%1 events/s received, %2 skipped drawing%3")
                                       .arg(locale.toString(qint64(stream->eventsPerSecond())),
                                            locale.toString(qulonglong(stream->eventsSkipped())),
                                            stream->isConnected() ? QString() : tr(", reconnecting")));
        streamStatusLabel->adjustSize();
        streamStatusLabel->move(showImageForm->width() - streamStatusLabel->width() - 4,
                                showImageForm->height() - streamStatusLabel->height() - 4);
        streamStatusLabel->raise();
    }
    streamStatusLabel->setVisible(shown);
}

void MainWidget::recordNetworkStream()
{
    if (stream->isRecording()) {
        stream->stopRecording();
        return;
    }
    // The button shows recording only once it has started.
    ui->pb_record->setChecked(false);
    if (!stream->isConnected()) {
        showNotice(tr("The stream is not connected: nothing to record"));
        return;
    }
    const QString proposed = settingsStore->outputRawFilePath + "/" +
                             QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss") + ".raw";
    QString fileName = QFileDialog::getSaveFileName(this, tr("Record the stream"), proposed,
                                                    tr("Raw EVT 3.0 (*.raw);;AEDAT 4 (*.aedat4)"));
    if (fileName.isEmpty()) return;
    if (QFileInfo(fileName).suffix().isEmpty()) fileName += ".raw";
    if (stream->startRecording(fileName)) settingsStore->outputRawFilePath = QFileInfo(fileName).path();
}
