#include "sources/PlaybackController.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

#include "display/EventFrameCanvas.h"
#include "formats/openRecording.h"
#include "platform/driverPath.h"
#include "render/recordingFrameSize.h"
#include "render/timeOrigin.h"
#include "sources/FrameDecodeAhead.h"
#include "sources/recordingFormatOf.h"

PlaybackController::PlaybackController(EventFrameCanvas& canvas, uint64_t framePeriodUs, QObject* parent)
    : QObject(parent),
      canvas(canvas),
      period(framePeriodUs),
      decodeAhead(std::make_unique<FrameDecodeAhead>()),
      frameSpanUs(framePeriodUs),
      frameWindowUs(framePeriodUs)
{
}

PlaybackController::~PlaybackController()
{
    // Nothing may run on the reader or the canvas once they go.
    playing = false;
    if (playbackThread.joinable()) {
        playbackThread.join();
    }
}

uint64_t PlaybackController::position()
{
    std::lock_guard<std::mutex> lock(playbackMutex);
    return currentTimestamp;
}

// ---- Opening a recording --------------------------------------------------

bool PlaybackController::open(const QString& path, const orvane::formats::OpenOptions& options)
{
    close();
    openError_.clear();
    const std::string file = driverPath(path);
    if (recordingFormatOf(file) == orvane::formats::RecordingFormat::Unknown) {
        qDebug() << "not raw file.";
        return false;
    }
    pendingPath = file;
    options_ = options;
    recordingPath = QFileInfo(path).absoluteFilePath();
    return true;
}

void PlaybackController::load()
{
    // The GUI thread goes on meanwhile (behind the busy indicator): what it
    // reads stays untouched until start().
    orvane::formats::OpenedRecording opened = orvane::formats::openRecording(pendingPath, options_);
    pendingPath.clear();
    if (!opened.reader) {
        loadError = opened.error;
        return;
    }
    loadedReader = std::move(opened.reader);
    loadedReader->getStartTimestamp(loadedStart);
    loadedReader->getEndTimestamp(loadedEnd);
    loadedOrigin = render::timeOrigin(*loadedReader);
}

bool PlaybackController::start()
{
    fileReader = std::move(loadedReader);
    if (!fileReader) {
        openError_ = QString::fromStdString(loadError);
        loadError.clear();
        qDebug().noquote() << "Cannot open the recording:" << openError_;
        return false;
    }
    start_ = loadedStart;
    end_ = loadedEnd;
    origin_ = loadedOrigin;
    // Frames of the recording's own size (raw EVT: the sensor's).
    const cv::Size size = render::recordingFrameSize(*fileReader);
    canvas.setSize(size.width, size.height);
    {
        std::lock_guard<std::mutex> lock(playbackMutex);
        // The same file name as the reader's, for the second decoding reader.
        decodeAhead->setReader(fileReader.get(), start_, driverPath(recordingPath), options_);
        // The filters work in the frame's pixels, at its size.
        sourceFilters.setSensorSize(size.width, size.height);
        moveTo(start_);
    }
    emit started(start_, end_);
    emit positionChanged(start_);
    play();
    return true;
}

void PlaybackController::close()
{
    pause();
    {
        std::lock_guard<std::mutex> lock(playbackMutex);
        decodeAhead->setReader(nullptr, 0);
        // A position of this recording still queued is not shown.
        ++positionEpoch;
    }
    fileReader.reset();
    loadedReader.reset();
}

// ---- Play / pause ---------------------------------------------------------

void PlaybackController::togglePlay()
{
    if (playing.load()) {
        pause();
    } else {
        play();
    }
}

void PlaybackController::play()
{
    if (!fileReader) {
        qDebug() << "Please load file first.";
        emit playingChanged(false);
        return;
    }
    if (playing.load()) {
        return;
    }
    if (playbackThread.joinable()) {
        playbackThread.join();  // a thread that already left its loop
    }
    {
        std::lock_guard<std::mutex> lock(playbackMutex);
        if (currentTimestamp >= end_) {
            // Play at the end of the recording starts it over.
            decodeAhead->seek(start_);
            moveTo(start_);
        }
    }
    playing = true;
    emit playingChanged(true);
    ++playbackRun;
    playbackThread = std::thread(&PlaybackController::playbackLoop, this);
}

void PlaybackController::pause()
{
    if (!playing.exchange(false)) {
        return;
    }
    if (playbackThread.joinable()) {
        playbackThread.join();
    }
    emit playingChanged(false);
}

void PlaybackController::pauseAtEnd(quint64 run)
{
    if (run != playbackRun || !playing.load()) {
        return;
    }
    pause();
}

void PlaybackController::playbackLoop()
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
        const bool goOn = tick(run);
        lock.unlock();
        if (!goOn) {
            return;
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
        const int64_t remaining = static_cast<int64_t>(period) - elapsed;
        if (remaining > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(remaining));
        }
    }
}

bool PlaybackController::tick(quint64 run)
{
    // What a tick reports is queued by slot name: the queued call is then
    // made inside Qt, whose event queue hands it to the GUI thread.
    if (!fileReader) {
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
            currentTimestamp =
                slice->empty() ? std::min(currentTimestamp + frameSpanUs, end_) : slice->back().timestamp;
        } else {
            // The window is not the whole span: the position is the frame's
            // end, the time the frame shows.
            currentTimestamp = std::min(decodeAhead->position(), end_);
        }
        const quint64 shown = currentTimestamp;
        bool queuePosition = false;
        {
            std::lock_guard<std::mutex> queued(queuedPositionMutex);
            queuedPosition = shown;
            queuedPositionEpoch = positionEpoch;
            queuePosition = !positionQueued;
            positionQueued = true;
        }
        if (queuePosition) {
            QMetaObject::invokeMethod(this, "showQueuedPosition", Qt::QueuedConnection);
        }
        emit frameDrawn(shown);
        if (!handOffQueued.exchange(true)) {
            QMetaObject::invokeMethod(this, "handOff", Qt::QueuedConnection);
        }
        return true;
    }
    if (loopEnabled.load()) {
        decodeAhead->seek(start_);
        return true;
    }
    // The reader stays at the end with the position, so that a step or a
    // new speed there shows the end; playing again starts over.
    QMetaObject::invokeMethod(this, "pauseAtEnd", Qt::QueuedConnection, Q_ARG(quint64, run));
    return false;
}

void PlaybackController::handOff()
{
    // A frame drawn from now on needs a hand-off of its own.
    handOffQueued = false;
    emit frameReady();
}

void PlaybackController::showQueuedPosition()
{
    quint64 shown = 0;
    quint64 epoch = 0;
    {
        std::lock_guard<std::mutex> queued(queuedPositionMutex);
        shown = queuedPosition;
        epoch = queuedPositionEpoch;
        positionQueued = false;
    }
    // A position queued before a stop, step or seek moved the playback is out
    // of date: the position that action set stays shown.
    if (epoch != positionEpoch) {
        return;
    }
    emit positionChanged(shown);
}

// ---- Frames ---------------------------------------------------------------

void PlaybackController::drawSlice(const std::shared_ptr<std::vector<orvane::Event2D>>& slice)
{
    // A quiet slice is drawn too (an empty run): its frame is a grey one.
    if (slice) {
        const SourceFilters::Run run = sourceFilters.filter(slice->data(), slice->data() + slice->size());
        canvas.drawEvents(run.first, run.last);
    }
}

std::shared_ptr<std::vector<orvane::Event2D>> PlaybackController::readNextFrame()
{
    return decodeAhead->readOne(frameSpanUs, frameWindowUs);
}

void PlaybackController::moveTo(uint64_t timestamp)
{
    // The pixels' history of the filters ends where the playback jumps.
    sourceFilters.restart();
    currentTimestamp = timestamp;
    ++positionEpoch;
}

void PlaybackController::setTiming(quint64 spanUs, quint64 windowUs)
{
    uint64_t shown = 0;
    bool redrawn = false;
    {
        std::lock_guard<std::mutex> lock(playbackMutex);
        frameSpanUs = spanUs;
        frameWindowUs = windowUs;
        shown = currentTimestamp;
        // While paused, the frame on screen is drawn again with the new
        // window: it ends where it ended, the reader stays there.
        if (fileReader && !playing.load()) {
            const uint64_t frameEnd = decodeAhead->position();
            const uint64_t from = frameEnd > start_ + frameSpanUs ? frameEnd - frameSpanUs : start_;
            if (decodeAhead->seek(from)) {
                drawSlice(readNextFrame());
                redrawn = true;
            }
        }
    }
    if (fileReader) {
        emit positionChanged(shown);
    }
    if (redrawn) {
        emit frameReady();
    }
}

// ---- Stop, steps, loop, seeks ---------------------------------------------

void PlaybackController::stop()
{
    if (!fileReader) {
        return;
    }
    pause();
    {
        std::lock_guard<std::mutex> lock(playbackMutex);
        decodeAhead->seek(start_);
        moveTo(start_);
    }
    emit positionChanged(start_);
    emit viewCleared();
}

void PlaybackController::stepBack()
{
    if (!fileReader) {
        return;
    }
    uint64_t shown = 0;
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
        moveTo(target);
        shown = currentTimestamp;
        if (paused) {
            drawSlice(readNextFrame());
        }
    }
    emit positionChanged(shown);
    if (paused) {
        emit frameReady();
    }
}

void PlaybackController::stepForward()
{
    if (!fileReader) {
        return;
    }
    uint64_t shown = 0;
    {
        std::lock_guard<std::mutex> lock(playbackMutex);
        const auto slice = readNextFrame();
        // A step at the end stays at the end: no position past it is shown.
        moveTo(std::min(currentTimestamp + frameSpanUs, end_));
        drawSlice(slice);
        shown = currentTimestamp;
    }
    emit frameReady();
    emit positionChanged(shown);
}

void PlaybackController::setLoop(bool on)
{
    loopEnabled = on;
}

bool PlaybackController::seek(quint64 timestamp, SeekKind kind)
{
    std::unique_lock<std::mutex> lock(playbackMutex, std::defer_lock);
    if (kind == SeekKind::Jump) {
        lock.lock();
    } else if (!lock.try_lock()) {
        return false;
    }
    if (!fileReader || !decodeAhead->seek(timestamp)) {
        return false;
    }
    moveTo(timestamp);
    const bool paused = !playing.load();
    const bool draw = paused || kind == SeekKind::Press;
    if (draw) {
        drawSlice(readNextFrame());
    }
    lock.unlock();
    emit positionChanged(timestamp);
    if (draw && paused) {
        emit frameReady();
    }
    return true;
}
