// File > Export frame (the frame on screen as a PNG file) and File > Export
// video (a time range of the open recording, rendered by ExportVideoDialog's
// worker with a reader of its own, so playback goes on undisturbed).
#include "mainwindow/MainWidget.h"

#include <algorithm>

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include "display/ShowImageForm.h"
#include "export/ExportVideoDialog.h"
#include "render/frameTiming.h"
#include "sources/PlaybackController.h"
#include "sources/TimeControls.h"

bool MainWidget::saveShownFrame(const QString& path, QString& error)
{
    // Before a camera or a recording is opened the view holds no frame.
    const QPixmap& shown = showImageForm->shownPixmap();
    if (sourceMode == kNoSource || shown.isNull()) {
        error = QStringLiteral("There is no frame to export yet.");
        return false;
    }
    // Written under a temporary name and renamed once complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !shown.toImage().convertToFormat(QImage::Format_RGB888).save(&file, "PNG") || !file.commit()) {
        error = QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

void MainWidget::exportFrame()
{
    if (sourceMode == kNoSource || showImageForm->shownPixmap().isNull()) {
        showNotice(QStringLiteral("There is no frame to export yet."));
        return;
    }
    QString suggested = QStringLiteral("frame.png");
    if (sourceMode == kRecording && playback->isOpen()) {
        // A wall-clock recording's frames are named by the time since its start.
        const uint64_t position =
            playback->position() - std::min(playback->position(), playback->timeOrigin());
        const QFileInfo recording(playback->path());
        suggested = recording.absoluteDir().filePath(
            QStringLiteral("%1_%2us.png").arg(recording.completeBaseName()).arg(position));
    }
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export frame"), suggested,
                                                      QStringLiteral("PNG image (*.png)"));
    if (path.isEmpty()) return;
    QString error;
    if (!saveShownFrame(path, error)) {
        qWarning().noquote() << "Export frame failed:" << error;
        showNotice(error);
        return;
    }
    qDebug().noquote() << "Exported frame to" << path;
    showNotice(QStringLiteral("Frame saved to %1").arg(QDir::toNativeSeparators(path)));
}

void MainWidget::exportVideo()
{
    if (sourceMode != kRecording || !playback->isOpen()) {
        showNotice(QStringLiteral("Open a recording to export a video."));
        return;
    }
    if (!exportVideoDialog) {
        exportVideoDialog = new ExportVideoDialog(this);
        // An idle dialog still names the recording it was opened for: it
        // goes when another one opens. A running export carries on.
        connect(this, &MainWidget::recordingOpened, exportVideoDialog, [this] {
            if (!exportVideoDialog->exporting()) exportVideoDialog->hide();
        });
    }
    exportVideoDialog->prepare(playback->path(), playback->startTimestamp(), playback->endTimestamp(),
                               playback->position(), timeControls->speed(),
                               timeControls->accumulationSetting(), playback->openOptions());
    exportVideoDialog->setFrameLook(currentFrameLook());
    exportVideoDialog->show();
    exportVideoDialog->raise();
    exportVideoDialog->activateWindow();
}
