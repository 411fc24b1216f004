#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "filters/FilterSettings.h"
#include "formats/openRecording.h"
#include "orvane/driver.h"
#include "sources/SourceFilters.h"

class EventFrameCanvas;
class FrameDecodeAhead;

// The playback of one recording, without a widget: the reader and its
// decode-ahead, the playback thread that draws one frame per tick into the
// canvas, the position, the speed and accumulation time, and the loop. The
// window shows what the signals report and calls the slots; nothing here
// touches a widget.
//
// Each tick (every frame period) advances the recording by one frame span:
// the period at 1x, s periods at speed s. A frame shows the events of its
// accumulation window; at 1x with "auto" that is exactly the slice of the
// period, read in sequence.
//
// Threads: every slot runs on the GUI thread; the playback thread runs the
// ticks. Lock order: the playback lock, then the canvas lock inside
// drawEvents. What the playback thread reports (a drawn frame, a position,
// the end of the recording) reaches the GUI thread as queued calls, at most
// one hand-off and one position at a time whatever the number of ticks
// meanwhile, so that a view too busy to show every frame drops frames
// instead of falling behind.
class PlaybackController : public QObject {
    Q_OBJECT

public:
    // How a seek from the seek bar takes the playback lock and draws.
    enum class SeekKind {
        Drag,   // one of a stream of positions: dropped while a tick holds the lock
        Press,  // the press on the handle: dropped likewise; draws even while playing
        Jump,   // a click on the groove, a key, the wheel: waits for the tick
    };

    PlaybackController(EventFrameCanvas& canvas, uint64_t framePeriodUs, QObject* parent = nullptr);
    ~PlaybackController() override;

    PlaybackController(const PlaybackController&) = delete;
    PlaybackController& operator=(const PlaybackController&) = delete;

    // Opening a recording takes three steps, so that the blocking one can run
    // on a worker thread behind a busy indicator. open() closes the recording
    // in use and looks at the file's first bytes; false when no reader takes
    // its format. load() opens and prepares the file with the reader of its
    // format (blocking; any thread, nothing else running). start() then
    // shows its first position and plays it; false when the load failed
    // (openError() says why). options choose, say, an AEDAT 4 event stream;
    // every reader of the recording (the second decoding reader, the
    // timeline pass, exports, the information) opens it with them.
    bool open(const QString& path, const orvane::formats::OpenOptions& options = {});
    void load();
    bool start();
    // Why the last start() found nothing to play, for the user.
    QString openError() const { return openError_; }
    // Pauses and releases the recording, if any.
    void close();

    bool isOpen() const { return fileReader != nullptr; }
    bool isPlaying() const { return playing.load(); }
    // The open recording's absolute path.
    QString path() const { return recordingPath; }
    // What the open recording was opened with.
    const orvane::formats::OpenOptions& openOptions() const { return options_; }
    // The reader itself (the playback lock guards its position while open).
    orvane::DvsFileReader* reader() const { return fileReader.get(); }
    uint64_t startTimestamp() const { return start_; }
    // What the time text counts from (render/timeOrigin.h): the first event
    // of a wall-clock recording, else 0.
    uint64_t timeOrigin() const { return origin_; }
    uint64_t endTimestamp() const { return end_; }
    // The position shown: the end of the last frame drawn, or the time a
    // stop, step or seek moved to.
    uint64_t position();
    uint64_t framePeriodUs() const { return period; }

    // One tick of the playback thread, the playback lock held by the caller:
    // reads and draws the next frame and reports the position, or at the end
    // of the recording goes back to the start (loop on) or asks for the pause
    // of that run and returns false (loop off).
    bool tick(quint64 run);
    // Counts the playback starts; tags the end-of-recording pause requests.
    quint64 currentRun() const { return playbackRun; }
    std::mutex& lock() { return playbackMutex; }

    // The filters of the frames drawn from the next one on (any thread); they
    // stay for the next recording.
    void setFilterSettings(const filters::FilterSettings& settings) { sourceFilters.setSettings(settings); }
    // Events into and out of the filters so far (any thread).
    uint64_t filteredEventsIn() const { return sourceFilters.eventsIn(); }
    uint64_t filteredEventsOut() const { return sourceFilters.eventsOut(); }

public Q_SLOTS:
    void togglePlay();
    void play();
    void pause();
    // Back to the start, paused, with a cleared view.
    void stop();
    // One frame span forward or back (a step back within the first span of
    // the recording's time is refused: the position stays).
    void stepForward();
    void stepBack();
    // Moves to that time; while paused, the frame from there is drawn. False
    // when the seek was dropped or refused.
    bool seek(quint64 timestamp, PlaybackController::SeekKind kind);
    // Later frames advance by span and show the events of window; while
    // paused, the frame on screen is drawn again with the new window.
    void setTiming(quint64 frameSpanUs, quint64 frameWindowUs);
    void setLoop(bool on);
    // Pauses the playback run that reached the end of the recording with loop
    // off, if it still runs (the user may have paused or played again since).
    void pauseAtEnd(quint64 run);

Q_SIGNALS:
    // A recording was started: its first and last event timestamps.
    void started(quint64 start, quint64 end);
    // The position to show (GUI thread).
    void positionChanged(quint64 position);
    // A drawn frame waits in the canvas (GUI thread).
    void frameReady();
    // Stop: the view is to show the cleared canvas.
    void viewCleared();
    // Playing or paused; also emitted when a request to play was refused.
    void playingChanged(bool playing);
    // A tick drew the frame that ends at that position. Emitted on the
    // playback thread at every tick, whether or not the view keeps up:
    // receivers connect directly.
    void frameDrawn(quint64 position);

private Q_SLOTS:
    void handOff();
    void showQueuedPosition();

private:
    friend struct PlaybackControllerAccess;  // the tests (tests/support)

    void playbackLoop();
    void drawSlice(const std::shared_ptr<std::vector<orvane::Event2D>>& slice);
    // Reads the frame after the read position without decoding ahead; the
    // playback lock held.
    std::shared_ptr<std::vector<orvane::Event2D>> readNextFrame();
    // A stop, step or seek moved the position: positions queued before it
    // are out of date. The playback lock held.
    void moveTo(uint64_t timestamp);

    EventFrameCanvas& canvas;
    // Used by drawSlice, under the playback lock.
    SourceFilters sourceFilters;
    const uint64_t period;
    QString recordingPath;
    std::string pendingPath;  // the file open() accepted, for load()
    orvane::formats::OpenOptions options_;
    std::string loadError;  // why load() opened nothing, taken over by start()
    QString openError_;
    std::unique_ptr<orvane::DvsFileReader> fileReader;
    // Reads the frames of fileReader, one ahead while playing; goes before it.
    std::unique_ptr<FrameDecodeAhead> decodeAhead;
    uint64_t start_ = 0;
    uint64_t end_ = 0;
    uint64_t origin_ = 0;
    // What load() found, taken over by start() on the GUI thread.
    uint64_t loadedStart = 0;
    uint64_t loadedEnd = 0;
    uint64_t loadedOrigin = 0;
    std::unique_ptr<orvane::DvsFileReader> loadedReader;

    std::thread playbackThread;
    std::atomic<bool> playing{false};
    std::atomic<bool> loopEnabled{false};
    // Guards the reader's position, currentTimestamp, positionEpoch and the
    // two timing members below.
    std::mutex playbackMutex;
    uint64_t currentTimestamp = 0;
    uint64_t frameSpanUs;    // recording time one frame advances
    uint64_t frameWindowUs;  // the window of events one frame shows
    quint64 playbackRun = 0;
    quint64 positionEpoch = 0;  // counts stops, steps and seeks; tags queued positions

    // What the playback thread leaves for the GUI thread.
    std::atomic<bool> handOffQueued{false};
    std::mutex queuedPositionMutex;
    quint64 queuedPosition = 0;       // guarded by queuedPositionMutex
    quint64 queuedPositionEpoch = 0;  // guarded by queuedPositionMutex
    bool positionQueued = false;      // guarded by queuedPositionMutex
};
