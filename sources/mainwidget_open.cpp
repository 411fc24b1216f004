// The actions of the title-bar menus: open a camera, open a recording, quit,
// and offer the maker's web site.
//
// Opening a source stops a running stream or playback through the play
// button's handler first, so no other thread uses fileReader or camera while
// they change. The driver's blocking part of an opening runs on a worker
// thread behind the busy indicator; what follows it runs on the GUI thread.
#include "mainwindow/MainWidget.h"

#include <QAction>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "app/SettingsStore.h"
#include "app/askConfirmation.h"
#include "dialogs/CamerasList.h"
#include "dialogs/runWithBusyIndicator.h"
#include "display/ShowImageForm.h"
#include "mainwindow/menuActionTexts.h"
#include "mainwindow/ui_MainWidget.h"
#include "platform/driverPath.h"
#include "sources/browserOpener.h"
#include "sources/makerWebSite.h"
#include "timeline/EventRateTimeline.h"

void MainWidget::openActionSlot(QAction* action)
{
    const QString text = action->text();
    if (text == menu_text::kOpenCamera) {
        openCamera();
    } else if (text == menu_text::kOpenRecording) {
        openRecording();
    } else if (text == menu_text::kRecordingInformation) {
        showRecordingInformation();
    } else if (text == menu_text::kExportFrame) {
        exportFrame();
    } else if (text == menu_text::kExportVideo) {
        exportVideo();
    } else if (text == menu_text::kQuit) {
        close();
    } else if (text == menu_text::kAboutUs) {
        const int answer = askConfirmation("Open in browser? ");
        if (answer != QMessageBox::No) {
            openInBrowser(QUrl(kMakerWebSite, QUrl::TolerantMode));
        }
    }
}

void MainWidget::openCamera()
{
    if (ui->pb_play->isChecked()) {
        ui->pb_play->click();
    }
    eventRateTimeline->cancel();
    releaseRecording();

    qDebug() << "Search cameras ...";
    const std::vector<orvane::CameraDescription> descriptions = cameraManager.getCameraDescs();
    qDebug().nospace() << "Search end ... find: " << descriptions.size();

    CamerasList camerasList(descriptions, this);
    QString serial;
    if (camerasList.exec() != QDialog::Accepted || !camerasList.selectedSerial(serial)) {
        return;
    }
    qDebug().noquote() << "Select camera: " + serial;

    std::shared_ptr<orvane::DvsCamera> opened;
    const QString serialCopy = serial;
    runWithBusyIndicator(showImageForm, [this, &opened, serialCopy] { opened = connectCamera(serialCopy); });
    startOpenedCamera(std::move(opened), serialCopy);
}

void MainWidget::openRecording()
{
    const QString fileName = QFileDialog::getOpenFileName(
        this, "Select a raw file", settingsStore->inputRawFilePath, "RAW files (*.raw)");
    if (fileName.isEmpty()) {
        return;
    }
    openRecordingFile(fileName);
}

bool MainWidget::openRecordingFile(const QString& fileName)
{
    // The folder is remembered for the next Open Recording dialog; a path
    // given outside the dialog may name a folder that does not exist.
    if (QFileInfo(fileName).exists()) {
        settingsStore->inputRawFilePath = QFileInfo(fileName).path();
    }

    if (ui->pb_play->isChecked()) {
        ui->pb_play->click();
        camera.reset();
    }
    eventRateTimeline->cancel();
    releaseRecording();
    fileReader = orvane::DvsFileReader::createFileReader(driverPath(fileName));
    if (!fileReader) {
        qDebug() << "not raw file.";
        return false;
    }

    uint64_t start = 0;
    uint64_t end = 0;
    runWithBusyIndicator(showImageForm, [this, &start, &end] { loadRecording(start, end); });
    recordingPath = QFileInfo(fileName).absoluteFilePath();
    startLoadedRecording(start, end);
    emit recordingOpened(recordingPath);
    return true;
}
