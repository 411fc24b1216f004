// Recording playback: the start of a loaded recording, the playback thread
// that draws one frame per tick, and the transport controls.
//
// Each tick (every frame period) advances the recording by one frame span:
// the period at 1x, s periods at speed s. A frame shows the events of its
// accumulation window; at 1x with "auto" that is exactly the slice of the
// period, read in sequence.
//
// Lock order: playbackMutex, then the canvas lock inside drawEvents. The
// playback thread touches no widget: positions and the end-of-recording pause
// reach the GUI thread as queued calls, and it reads the loop state from
// loopEnabled, which pb_loop's toggled signal keeps up to date.
#include "mainwindow/MainWidget.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <chrono>
#include <climits>

#include "display/formatTimestamp.h"
#include "mainwindow/ui_MainWidget.h"
#include "platform/driverPath.h"
#include "sources/FrameDecodeAhead.h"
#include "sources/TimeControls.h"

namespace {

QString timeText(uint64_t us)
{
    return QString::fromStdString(formatTimestamp(us));
}

}  // namespace

// ---- Opening a recording --------------------------------------------------

void MainWidget::loadRecording(uint64_t& start, uint64_t& end)
{
    fileReader->loadFile();
    fileReader->getStartTimestamp(start);
    fileReader->getEndTimestamp(end);
}

void MainWidget::startLoadedRecording(uint64_t start, uint64_t end)
{
    sourceMode = kRecording;
    startTimestamp = start;
    endTimestamp = end;
    {
        std::lock_guard<std::mutex> lock(playbackMutex);
        currentTimestamp = start;
        ++positionEpoch;
        // The same file name as the reader's, for the second decoding reader.
        decodeAhead->setReader(fileReader.get(), start, driverPath(recordingPath));
    }
    // Slider positions are 32-bit: whole microseconds from the start while the
    // span fits, coarser steps for longer recordings.
    const uint64_t span = end > start ? end - start : 0;
    const uint64_t maxSteps = static_cast<uint64_t>(INT_MAX);
    sliderScale = span <= maxSteps ? 1 : (span + maxSteps - 1) / maxSteps;

    emit setShowCameraLiveUI(false);
    emit resetShowCameraFormTitle(false);

    // Keys and the wheel step by one frame, a page is one second.
    updateSliderSteps();

    setPositionText(start);
    ui->slider_time->setMinimum(timestampToSlider(start));
    ui->slider_time->setMaximum(timestampToSlider(end));
    ui->slider_time->setValue(timestampToSlider(start));
    ui->pb_play->click();
}

void MainWidget::releaseRecording()
{
    {
        std::lock_guard<std::mutex> lock(playbackMutex);
        decodeAhead->setReader(nullptr, 0);
    }
    fileReader.reset();
}

// ---- Conversions ----------------------------------------------------------

void MainWidget::setPositionText(uint64_t position)
{
    ui->label_time->setText(timeText(position) + "/" + timeText(endTimestamp) + timeControls->speedSuffix());
}

void MainWidget::updateSliderSteps()
{
    const uint64_t span = timeControls->frameSpanUs();
    const uint64_t maxStep = static_cast<uint64_t>(INT_MAX);
    ui->slider_time->setSingleStep(static_cast<int>(std::clamp<uint64_t>(span / sliderScale, 1, maxStep)));
    ui->slider_time->setPageStep(static_cast<int>(std::clamp<uint64_t>(1000000 / sliderScale, 1, maxStep)));
}

void MainWidget::applyTimeControls()
{
    uint64_t position = 0;
    bool redrawn = false;
    {
        std::lock_guard<std::mutex> lock(playbackMutex);
        frameSpanUs = timeControls->frameSpanUs();
        frameWindowUs = timeControls->accumulationUs();
        position = currentTimestamp;
        // While paused, the frame on screen is drawn again with the new
        // window: it ends where it ended, the reader stays there.
        if (sourceMode == kRecording && fileReader && !playing.load()) {
            const uint64_t frameEnd = decodeAhead->position();
            const uint64_t from =
                frameEnd > startTimestamp + frameSpanUs ? frameEnd - frameSpanUs : startTimestamp;
            if (decodeAhead->seek(from)) {
                drawSlice(readNextFrame());
                redrawn = true;
            }
        }
    }
    if (sourceMode == kRecording) {
        updateSliderSteps();
        setPositionText(position);
    }
    if (redrawn) {
        emit triggerEventsToShow();
    }
}

std::shared_ptr<std::vector<orvane::Event2D>> MainWidget::readNextFrame()
{
    return decodeAhead->readOne(frameSpanUs, frameWindowUs);
}

int MainWidget::timestampToSlider(uint64_t timestamp) const
{
    if (timestamp <= startTimestamp) {
        return 0;
    }
    const uint64_t steps = (timestamp - startTimestamp) / sliderScale;
    return steps >= static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(steps);
}

uint64_t MainWidget::sliderToTimestamp(int position) const
{
    if (position <= 0) {
        return startTimestamp;
    }
    return startTimestamp + static_cast<uint64_t>(position) * sliderScale;
}

void MainWidget::showQueuedPlaybackPosition()
{
    quint64 position = 0;
    quint64 epoch = 0;
    {
        std::lock_guard<std::mutex> queued(queuedPositionMutex);
        position = queuedPosition;
        epoch = queuedPositionEpoch;
        positionQueued = false;
    }
    showPlaybackPosition(position, epoch);
}

void MainWidget::showPlaybackPosition(quint64 position, quint64 epoch)
{
    // A position queued before a stop, step or seek moved the playback is out
    // of date: the position that action set stays shown.
    if (epoch != positionEpoch) {
        return;
    }
    setPositionText(position);
    // While the user holds the slider it stays under the hand: moving it now
    // would report a drag to the position just played.
    if (!ui->slider_time->isSliderDown()) {
        ui->slider_time->setValue(timestampToSlider(position));
    }
}

void MainWidget::drawSlice(const std::shared_ptr<std::vector<orvane::Event2D>>& slice)
{
    // A quiet slice is drawn too (an empty run): its frame is a grey one.
    if (slice) {
        canvas.drawEvents(slice->data(), slice->data() + slice->size());
    }
}

// ---- Play / pause ---------------------------------------------------------

void MainWidget::on_pb_play_clicked()
{
    switch (sourceMode) {
        case kLiveCamera:
            toggleLiveStream();
            break;
        case kRecording:
            togglePlayback();
            break;
        default:
            ui->pb_play->setChecked(false);
            break;
    }
}

void MainWidget::togglePlayback()
{
    if (!fileReader) {
        qDebug() << "Please load file first.";
        ui->pb_play->setChecked(false);
        return;
    }
    if (playing.load()) {
        ui->pb_play->setChecked(false);
        playing.exchange(false);
        if (playbackThread.joinable()) {
            playbackThread.join();
        }
        return;
    }
    if (playbackThread.joinable()) {
        playbackThread.join();  // a thread that already left its loop
    }
    if (currentTimestamp >= endTimestamp) {
        // Play at the end of the recording starts it over.
        std::lock_guard<std::mutex> lock(playbackMutex);
        decodeAhead->seek(startTimestamp);
        currentTimestamp = startTimestamp;
        ++positionEpoch;
    }
    playing.exchange(true);
    ui->pb_play->setChecked(true);
    ++playbackRun;
    playbackThread = std::thread(&MainWidget::playbackLoop, this);
}

void MainWidget::pauseAtEndOfRecording(quint64 run)
{
    // The user may have paused (or paused and played again) since the
    // playback thread asked: only the playback that reached the end, still
    // running, is paused.
    if (run != playbackRun || sourceMode != kRecording || !playing.load()) {
        return;
    }
    togglePlayback();
}

void MainWidget::playbackLoop()
{
    using Clock = std::chrono::steady_clock;
    const quint64 run = playbackRun;
    while (playing.load()) {
        std::unique_lock<std::mutex> lock(playbackMutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            std::this_thread::sleep_for(std::chrono::microseconds(1));
            continue;
        }
        const Clock::time_point t0 = Clock::now();
        const bool goOn = playbackTick(run);
        lock.unlock();
        if (!goOn) {
            return;
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
        const int64_t remaining = static_cast<int64_t>(framePeriodUs) - elapsed;
        if (remaining > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(remaining));
        }
    }
}

bool MainWidget::playbackTick(quint64 run)
{
    if (sourceMode != kRecording) {
        return true;
    }
    // The frame was decoded while the previous one was drawn; the one after
    // it is decoded while this one is.
    const auto slice = decodeAhead->next(frameSpanUs, frameWindowUs);
    if (slice) {
        drawSlice(slice);
        if (frameWindowUs == frameSpanUs) {
            // Frames tile the recording: the position is the last event shown.
            // A quiet interval draws nothing and still moves on by one span,
            // never past the end of the recording.
            currentTimestamp = slice->empty() ? std::min(currentTimestamp + frameSpanUs, endTimestamp)
                                              : slice->back().timestamp;
        } else {
            // The window is not the whole span: the position is the frame's
            // end, the time the frame shows.
            currentTimestamp = std::min(decodeAhead->position(), endTimestamp);
        }
        const quint64 position = currentTimestamp;
        bool queuePosition = false;
        {
            std::lock_guard<std::mutex> queued(queuedPositionMutex);
            queuedPosition = position;
            queuedPositionEpoch = positionEpoch;
            queuePosition = !positionQueued;
            positionQueued = true;
        }
        if (queuePosition) {
            QMetaObject::invokeMethod(this, "showQueuedPlaybackPosition", Qt::QueuedConnection);
        }
        emit frameDrawn(position);
        if (!handOffQueued.exchange(true)) {
            emit triggerEventsToShow();
        }
        return true;
    }
    if (loopEnabled.load()) {
        decodeAhead->seek(startTimestamp);
        return true;
    }
    // The reader stays at the end with the position, so that a step or a
    // new speed there shows the end; playing again starts over.
    QMetaObject::invokeMethod(this, "pauseAtEndOfRecording", Qt::QueuedConnection, Q_ARG(quint64, run));
    return false;
}

// ---- Stop, steps, loop ----------------------------------------------------

void MainWidget::on_pb_stop_clicked()
{
    if (sourceMode != kRecording || !fileReader) {
        return;
    }
    if (ui->pb_play->isChecked()) {
        on_pb_play_clicked();
    }
    {
        std::lock_guard<std::mutex> lock(playbackMutex);
        decodeAhead->seek(startTimestamp);
        currentTimestamp = startTimestamp;
        ++positionEpoch;
    }
    ui->slider_time->setValue(timestampToSlider(startTimestamp));
    setPositionText(startTimestamp);
    clearViewOnHandOff = true;
    emit triggerEventsToShow();
}

void MainWidget::on_pb_prv_clicked()
{
    if (sourceMode != kRecording || !fileReader) {
        return;
    }
    uint64_t position = 0;
    const bool paused = !playing.load();
    {
        std::lock_guard<std::mutex> lock(playbackMutex);
        // A step back within the first span of the recording's time is
        // refused, as is one the reader refuses: the position stays.
        if (currentTimestamp < frameSpanUs) {
            return;
        }
        const uint64_t target = currentTimestamp - frameSpanUs;
        if (!decodeAhead->seek(target)) {
            return;
        }
        currentTimestamp = target;
        ++positionEpoch;
        position = currentTimestamp;
        if (paused) {
            drawSlice(readNextFrame());
        }
    }
    ui->slider_time->setValue(timestampToSlider(position));
    setPositionText(position);
    if (paused) {
        emit triggerEventsToShow();
    }
}

void MainWidget::on_pb_next_clicked()
{
    if (sourceMode != kRecording || !fileReader) {
        return;
    }
    uint64_t position = 0;
    {
        std::lock_guard<std::mutex> lock(playbackMutex);
        const auto slice = readNextFrame();
        // A step at the end stays at the end: no position past it is shown.
        currentTimestamp = std::min(currentTimestamp + frameSpanUs, endTimestamp);
        ++positionEpoch;
        drawSlice(slice);
        position = currentTimestamp;
    }
    emit triggerEventsToShow();
    ui->slider_time->setValue(timestampToSlider(position));
    setPositionText(position);
}

void MainWidget::on_pb_loop_clicked()
{
    // The loop state is pb_loop's checked state (see on_pb_loop_toggled).
}

void MainWidget::on_pb_loop_toggled(bool checked)
{
    loopEnabled.store(checked);
}

// ---- Seek slider ----------------------------------------------------------

void MainWidget::on_slider_time_sliderPressed()
{
    std::unique_lock<std::mutex> lock(playbackMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        return;
    }
    const uint64_t target = sliderToTimestamp(ui->slider_time->value());
    if (sourceMode != kRecording || !fileReader || !decodeAhead->seek(target)) {
        return;
    }
    setPositionText(target);
    currentTimestamp = target;
    ++positionEpoch;
    drawSlice(readNextFrame());
    lock.unlock();
    if (!playing.load()) {
        emit triggerEventsToShow();
    }
}

void MainWidget::on_slider_time_sliderMoved(int position)
{
    seekFromSlider(position, false);
}

void MainWidget::seekFromSliderInput(int position)
{
    // A click on the groove, a key or the wheel is one deliberate action,
    // not one of a stream of drag positions: it waits for the playback tick
    // in progress instead of being dropped.
    seekFromSlider(position, true);
}

void MainWidget::seekFromSlider(int position, bool waitForLock)
{
    std::unique_lock<std::mutex> lock(playbackMutex, std::defer_lock);
    if (waitForLock) {
        lock.lock();
    } else if (!lock.try_lock()) {
        return;
    }
    const uint64_t target = sliderToTimestamp(position);
    if (sourceMode != kRecording || !fileReader || !decodeAhead->seek(target)) {
        return;
    }
    setPositionText(target);
    currentTimestamp = target;
    ++positionEpoch;
    if (!playing.load()) {
        drawSlice(readNextFrame());
        lock.unlock();
        emit triggerEventsToShow();
    }
}
