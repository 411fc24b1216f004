// Recording playback in the window: the transport controls and the seek
// slider drive the playback controller, whose signals move the slider, the
// time text and the play button, and hand its frames to the view.
#include "mainwindow/MainWidget.h"

#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <climits>

#include "mainwindow/SeekBarInput.h"
#include "mainwindow/ui_MainWidget.h"
#include "render/formatTimestamp.h"
#include "sources/LiveCameraController.h"
#include "sources/NetworkStreamController.h"
#include "sources/PlaybackController.h"
#include "sources/TimeControls.h"

namespace {

QString timeText(uint64_t us)
{
    return QString::fromStdString(formatTimestamp(us));
}

}  // namespace

void MainWidget::initPlayback()
{
    PlaybackController* p = playback.get();
    connect(p, &PlaybackController::started, this, &MainWidget::showStartedRecording);
    connect(p, &PlaybackController::positionChanged, this, &MainWidget::showPlaybackPosition);
    connect(p, &PlaybackController::frameReady, this, &MainWidget::triggerEventsToShow);
    connect(p, &PlaybackController::viewCleared, this, [this] {
        clearViewOnHandOff = true;
        emit triggerEventsToShow();
    });
    connect(p, &PlaybackController::playingChanged, this, [this](bool on) {
        if (sourceMode == kRecording || !on) ui->pb_play->setChecked(on);
    });

    connect(ui->pb_play, &QPushButton::clicked, this, &MainWidget::playClicked);
    connect(ui->pb_stop, &QPushButton::clicked, p, &PlaybackController::stop);
    connect(ui->pb_prv, &QPushButton::clicked, p, &PlaybackController::stepBack);
    connect(ui->pb_next, &QPushButton::clicked, p, &PlaybackController::stepForward);
    connect(ui->pb_loop, &QPushButton::toggled, p, &PlaybackController::setLoop);

    // A drag is a stream of positions: one that finds a tick in progress is
    // dropped. The press on the handle moves there at once.
    connect(ui->slider_time, &QSlider::sliderMoved, this, [this](int position) {
        playback->seek(sliderToTimestamp(position), PlaybackController::SeekKind::Drag);
    });
    connect(ui->slider_time, &QSlider::sliderPressed, this, [this] {
        playback->seek(sliderToTimestamp(ui->slider_time->value()), PlaybackController::SeekKind::Press);
    });
    connect(seekBarInput, &SeekBarInput::seekRequested, this, &MainWidget::seekFromSliderInput);
    connect(timeControls, &TimeControls::changed, this, &MainWidget::applyTimeControls);
}

void MainWidget::playClicked()
{
    switch (sourceMode) {
        case kLiveCamera:
            live->toggleStream();
            break;
        case kRecording:
            playback->togglePlay();
            break;
        case kNetworkStream:
            // A stream is not paused: the button shows whether it is connected.
            ui->pb_play->setChecked(stream->isConnected());
            break;
        default:
            ui->pb_play->setChecked(false);
            break;
    }
}

void MainWidget::seekFromSliderInput(int position)
{
    // A click on the groove, a key or the wheel is one deliberate action,
    // not one of a stream of drag positions: it waits for the playback tick
    // in progress instead of being dropped.
    playback->seek(sliderToTimestamp(position), PlaybackController::SeekKind::Jump);
}

void MainWidget::applyTimeControls()
{
    playback->setTiming(timeControls->frameSpanUs(), timeControls->accumulationUs());
    if (sourceMode == kRecording) {
        updateSliderSteps();
    }
}

void MainWidget::showStartedRecording(quint64 start, quint64 end)
{
    setSource(kRecording);
    // Slider positions are 32-bit: whole microseconds from the start while the
    // span fits, coarser steps for longer recordings.
    const uint64_t span = end > start ? end - start : 0;
    const uint64_t maxSteps = static_cast<uint64_t>(INT_MAX);
    sliderScale = span <= maxSteps ? 1 : (span + maxSteps - 1) / maxSteps;

    emit setShowCameraLiveUI(false);
    emit resetShowCameraFormTitle(false);

    // Keys and the wheel step by one frame, a page is one second.
    updateSliderSteps();
    ui->slider_time->setMinimum(timestampToSlider(start));
    ui->slider_time->setMaximum(timestampToSlider(end));
}

void MainWidget::showPlaybackPosition(quint64 position)
{
    setPositionText(position);
    // While the user holds the slider it stays under the hand: moving it now
    // would report a drag to the position just played.
    if (!ui->slider_time->isSliderDown()) {
        ui->slider_time->setValue(timestampToSlider(position));
    }
}

void MainWidget::setPositionText(uint64_t position)
{
    // A wall-clock recording counts from its first event.
    const uint64_t origin = playback->timeOrigin();
    ui->label_time->setText(timeText(position - std::min(position, origin)) + "/" +
                            timeText(playback->endTimestamp() - origin) + timeControls->speedSuffix());
}

void MainWidget::updateSliderSteps()
{
    const uint64_t span = timeControls->frameSpanUs();
    const uint64_t maxStep = static_cast<uint64_t>(INT_MAX);
    ui->slider_time->setSingleStep(static_cast<int>(std::clamp<uint64_t>(span / sliderScale, 1, maxStep)));
    ui->slider_time->setPageStep(static_cast<int>(std::clamp<uint64_t>(1000000 / sliderScale, 1, maxStep)));
}

int MainWidget::timestampToSlider(uint64_t timestamp) const
{
    const uint64_t start = playback->startTimestamp();
    if (timestamp <= start) {
        return 0;
    }
    const uint64_t steps = (timestamp - start) / sliderScale;
    return steps >= static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(steps);
}

uint64_t MainWidget::sliderToTimestamp(int position) const
{
    const uint64_t start = playback->startTimestamp();
    if (position <= 0) {
        return start;
    }
    return start + static_cast<uint64_t>(position) * sliderScale;
}
