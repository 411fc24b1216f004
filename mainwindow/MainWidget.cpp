#include "mainwindow/MainWidget.h"

#include <QPushButton>
#include <QTimer>

#include <opencv2/core.hpp>

#include "display/ShowImageForm.h"
#include "mainwindow/SeekBarInput.h"
#include "mainwindow/WindowActions.h"
#include "mainwindow/ui_MainWidget.h"
#include "platform/SettingsStore.h"
#include "sources/LiveCameraController.h"
#include "sources/NetworkStreamController.h"
#include "sources/PlaybackController.h"
#include "sources/TimeControls.h"
#include "timeline/EventRateTimeline.h"
#include "widgets/DesktopCompositing.h"
#include "widgets/applyFramelessFlags.h"

MainWidget::MainWidget(QWidget* parent)
    : QWidget(parent),
      ui(new Ui::Widget),
      settingsStore(nullptr),
      playback(std::make_unique<PlaybackController>(canvas, render::kFramePeriodUs)),
      live(std::make_unique<LiveCameraController>(canvas)),
      stream(std::make_unique<NetworkStreamController>(canvas)),
      shadowMargin(10),
      frame(this, 18)
{
    ui->setupUi(this);

    showImageForm = new ShowImageForm(this);
    ui->layout_show_video->addWidget(showImageForm);

    frameTimer = new QTimer(this);
    seekBarInput = new SeekBarInput(ui->slider_time);
    timeControls = new TimeControls(ui->combo_speed, ui->combo_accumulation, playback->framePeriodUs(), this);

    // The layout's minimum (900 x 700) includes the 19-pixel shadow band.
    frameMinimumSize = minimumSize() - 2 * QSize(shadowMargin + 9, shadowMargin + 9);

    // Window appearance of the frameless window.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    // The window and the widgets of its frame draw no background of their
    // own. The rule is scoped to them: dialogs opened with the window as
    // parent (file dialogs, questions) would inherit an unscoped rule and
    // lose their backgrounds (black text on black on platforms where they are
    // not native).
    setStyleSheet(
        "MainWidget { background:transparent; }\n"
        "#widget_center, #widget_center QWidget { background:transparent; }");
    updateWindowFrame();
    connect(DesktopCompositing::instance(), &DesktopCompositing::compositingChanged, this,
            &MainWidget::followCompositing);
    ui->widget_functiion->setMouseTracking(true);
    // Buttons in the title bar are clicked, not focused: no focus frame.
    for (QPushButton* button : ui->widget_title_bar->findChildren<QPushButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    installEventFilter(this);
    ui->widget_title_bar->installEventFilter(this);
    setMouseTracking(true);

    // Every command as an action; the title-bar menus list theirs
    // (mainwindow/mainwidget_menus.cpp).
    actions = new WindowActions(this);
    setSource(kNoSource);
    initFileMenu();
    initDeviceMenu();
    initHelpMenu();

    connect(frameTimer, &QTimer::timeout, this, &MainWidget::getEventsToShow);
    connect(this, &MainWidget::triggerEventsToShow, this, &MainWidget::getEventsToShow);
    connect(ui->pb_win_min, &QPushButton::clicked, this, &MainWidget::minimiseClicked);
    connect(ui->pb_win_max, &QPushButton::clicked, this, &MainWidget::maximiseClicked);
    connect(ui->pb_win_close, &QPushButton::clicked, this, &MainWidget::closeClicked);
    initPlayback();
    initLiveCamera();
    initNetworkStream();
    connect(this, &MainWidget::setShowCameraLiveUI, this, &MainWidget::showCameraPlayingUI);
    connect(this, &MainWidget::resetShowCameraFormTitle, showImageForm, &ShowImageForm::setShowTitleInfo);
    connect(this, &MainWidget::toShowCameraSerial, showImageForm, &ShowImageForm::showCameraSerial);
    connect(this, &MainWidget::toShowCameraTimestamp, showImageForm, &ShowImageForm::showTimeStamp);

    settingsStore = new SettingsStore("config.ini");
    initPlayerHabits();
    initEventRateTimeline();
    initFilters();

    applyFramelessFlags(this, false, false, true);
}

MainWidget::~MainWidget()
{
    // Nothing may run on the canvas or the widgets once they go: the pass
    // over the recording ends, the playback pauses and joins, and a running
    // live stream stops (timer, callback, stream, in that order). Closing the
    // window or quitting does not stop either, so this is the one place that
    // always runs before the members are released.
    eventRateTimeline->cancel();
    frameTimer->stop();
    playback.reset();
    live.reset();
    stream.reset();

    delete ui;
    delete settingsStore;
    // The remaining members go in reverse declaration order: the region
    // lists, the canvas; the QWidget base then deletes the child widgets.
}

void MainWidget::setSource(Source source)
{
    sourceMode = source;
    // A video comes from a recording only.
    actions->exportVideo->setEnabled(source == kRecording);
    // The stream's status strip shows while a stream does.
    if (streamStatusLabel) showStreamStatus();
}

void MainWidget::showCameraPlayingUI(bool en)
{
    // The buttons follow their commands' actions.
    actions->setPlaybackCommandsEnabled(!en);
    if (en) {
        ui->slider_time->setEnabled(false);
        ui->slider_time->setValue(0);
        // "--/--" here, while the form's own placeholder reads "--/ --": both
        // are deliberate and tests rely on each.
        ui->label_time->setText("--/--");
        timeControls->setEnabled(false);
    } else {
        ui->slider_time->setEnabled(true);
        timeControls->setEnabled(true);
    }
}

void MainWidget::getEventsToShow()
{
    cv::Mat image;
    // A recording hands off one frame per drawn slice. Hand-offs queued by
    // the playback thread can outnumber the slices they stand for (two slices
    // drawn before the first hand-off ran): the later ones keep the frame on
    // screen instead of showing an empty one, so a paused or ended recording
    // goes on showing its last slice. Stop asks for the cleared view.
    if (sourceMode == kRecording && !clearViewOnHandOff) {
        if (!canvas.takeDrawnFrame(image)) return;
    } else {
        canvas.takeFrame(image);
    }
    clearViewOnHandOff = false;
    QPixmap pixmap = matToPixmap(image);
    showImageForm->showPixMap(pixmap);
    if (sourceMode == kLiveCamera) emit toShowCameraTimestamp(live->lastTimestamp());
    if (sourceMode == kNetworkStream) emit toShowCameraTimestamp(stream->streamTime());
}
