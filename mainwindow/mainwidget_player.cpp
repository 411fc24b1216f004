// What people expect of a desktop player beyond the transport controls: the
// keys and tooltips, file drops, the recent recordings of the File menu,
// opening a recording named outside the Open Recording dialog, and
// File > Recording information. Each lives in its own class; this file only
// wires them to the window.
#include "mainwindow/MainWidget.h"

#include <QAction>
#include <QDebug>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSlider>

#include "dialogs/RecordingInfoDialog.h"
#include "display/CustomGraphicsView.h"
#include "display/ShowImageForm.h"
#include "mainwindow/NoticeLabel.h"
#include "mainwindow/RecentRecordingsMenu.h"
#include "mainwindow/RecordingDrop.h"
#include "mainwindow/WindowActions.h"
#include "mainwindow/ui_MainWidget.h"
#include "platform/SettingsStore.h"
#include "sources/LiveCameraController.h"
#include "sources/PlaybackController.h"
#include "sources/RecentRecordings.h"
#include "sources/TimeControls.h"

void MainWidget::initPlayerHabits()
{
    noticeLabel = new NoticeLabel(showImageForm);
    // A notice about a file that could not be opened is out of date once
    // one opens.
    connect(this, &MainWidget::recordingOpened, noticeLabel, &QWidget::hide);

    // The keys and tooltips of the buttons' commands.
    WindowActions::bindToButton(actions->playPause, ui->pb_play);
    WindowActions::bindToButton(actions->stepBack, ui->pb_prv);
    WindowActions::bindToButton(actions->stepForward, ui->pb_next);
    WindowActions::bindToButton(actions->stop, ui->pb_stop);
    WindowActions::bindToButton(actions->loop, ui->pb_loop);
    WindowActions::bindToButton(actions->record, ui->pb_record);
    WindowActions::bindToButton(actions->maximise, ui->pb_win_max);
    // A page step of the seek bar, as PageUp / PageDown on the bar make.
    const auto pageStep = [slider = ui->slider_time](bool forward) {
        if (slider->isEnabled()) {
            slider->triggerAction(forward ? QSlider::SliderPageStepAdd : QSlider::SliderPageStepSub);
        }
    };
    connect(actions->backOneSecond, &QAction::triggered, this, [pageStep] { pageStep(false); });
    connect(actions->forwardOneSecond, &QAction::triggered, this, [pageStep] { pageStep(true); });
    connect(actions->slower, &QAction::triggered, timeControls, &TimeControls::slower);
    connect(actions->faster, &QAction::triggered, timeControls, &TimeControls::faster);
    CustomGraphicsView* view = showImageForm->graphicsView();
    connect(actions->zoomIn, &QAction::triggered, view, &CustomGraphicsView::zoomIn);
    connect(actions->zoomOut, &QAction::triggered, view, &CustomGraphicsView::zoomOut);
    connect(actions->fitToView, &QAction::triggered, view, &CustomGraphicsView::fitToView);

    ui->pb_win_min->setToolTip("Minimise");
    ui->pb_win_close->setToolTip("Close the window");
    ui->pb_menu_file->setToolTip(
        "Open Recording (Ctrl+O), Recording information (Ctrl+I), recent "
        "recordings, Quit (Ctrl+Q)");
    ui->pb_menu_device->setToolTip("Open Camera (Ctrl+Shift+O)");
    ui->pb_menu_help->setToolTip("About us");

    recordingDrop = new RecordingDrop(this);
    connect(recordingDrop, &RecordingDrop::openRequested, this, &MainWidget::openRecordingFromOutside);

    auto* recent = new RecentRecordings(settingsStore->recentRecordings, this);
    connect(recent, &RecentRecordings::changed, this,
            [this](const QStringList& paths) { settingsStore->recentRecordings = paths; });
    settingsStore->recentRecordings = recent->paths();
    connect(this, &MainWidget::recordingOpened, recent, &RecentRecordings::add);
    recentMenu = new RecentRecordingsMenu(fileMenu, actions->quit, recent);
    connect(recentMenu, &RecentRecordingsMenu::openRequested, this, &MainWidget::openRecordingFromOutside);
    connect(recentMenu, &RecentRecordingsMenu::missing, this, [this](const QString& path) {
        qDebug().noquote() << "Recording missing: " + path;
        showNotice("Missing recording: " + QFileInfo(path).fileName() + " (taken off the recent list)");
    });
}

void MainWidget::showNotice(const QString& text)
{
    noticeLabel->showNotice(text);
}

void MainWidget::openRecordingFromOutside(const QString& path)
{
    if (openRecordingFile(path)) {
        return;
    }
    const QFileInfo info(path);
    // A file of a known format that did not open says why.
    const QString error = playback->openError();
    const QString why = !info.exists()    ? "no such file"
                        : error.isEmpty() ? "not a raw event recording"
                                          : error;
    showNotice("Cannot open " + info.fileName() + ": " + why);
}

void MainWidget::showRecordingInformation()
{
    RecordingInfoDialog* dialog = nullptr;
    if (sourceMode == kRecording && playback->isOpen()) {
        dialog = new RecordingInfoDialog(playback->path(), playback->openOptions(), this);
        // Choosing another event stream there reopens the recording on it.
        connect(dialog, &RecordingInfoDialog::streamChosen, this, &MainWidget::openRecordingStream);
    } else if (sourceMode == kLiveCamera && live->isOpen()) {
        dialog = new RecordingInfoDialog(live->camera()->getDvsDesc(), this);
    } else {
        dialog = new RecordingInfoDialog(this);
    }
    // The dialog takes the keyboard (Escape closes it) until it closes.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}
