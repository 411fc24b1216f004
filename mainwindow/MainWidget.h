#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "display/EventFrameCanvas.h"
#include "orvane/driver.h"

class EventRateTimeline;
class ExportVideoDialog;
class NoticeLabel;
class RecordingLossCheck;
class PlayerShortcuts;
class QAction;
class QMenu;
class RecentRecordingsMenu;
class RecordingDrop;
class QTimer;
class SeekBarInput;
class SettingsStore;
class FrameDecodeAhead;
class ShowImageForm;
class TimeControls;

namespace Ui {
class Widget;  // the form's root is named "Widget"
}

// The viewer's main window. It owns everything that lives as long as the
// viewer runs: the camera manager, the opened camera or recording, the event
// frame canvas, the image view, the frame timer, the playback thread, the
// settings store, the title-bar menus and the state of the frameless window.
//
// sourceMode tells which source is active: kNoSource, kLiveCamera or
// kRecording (an int, 0, 1 and 2 in that order).
class MainWidget : public QWidget {
    Q_OBJECT

public:
    // The values of sourceMode.
    static constexpr int kNoSource = 0;
    static constexpr int kLiveCamera = 1;
    static constexpr int kRecording = 2;

    explicit MainWidget(QWidget* parent = nullptr);
    ~MainWidget() override;

    MainWidget(const MainWidget&) = delete;
    MainWidget& operator=(const MainWidget&) = delete;

    // Switches the frame shadow and the margins that hold it; off while the
    // window is maximised.
    void setWindowShadow(bool on);

    // The window draws its shadow margin and rounded corners only while it
    // is neither maximised (by its button or by the window manager) nor on a
    // desktop that does not composite; otherwise it is a plain rectangle
    // filling its geometry.
    bool drawsShadowFrame() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

public Q_SLOTS:
    // Opens the recording at that path as File > Open Recording does once a
    // file was chosen (sources/mainwidget_open.cpp); false, with the log line
    // of Open Recording, when it is not a raw recording.
    bool openRecordingFile(const QString& path);
    // The same for a recording named outside the Open Recording dialog (the
    // command line, a drop, the recent list): a failure is also shown in the
    // window (mainwindow/mainwidget_player.cpp).
    void openRecordingFromOutside(const QString& path);
    // A short non-modal message over the image view.
    void showNotice(const QString& text);

protected:
    // Follows the window manager's maximised state (its shortcut, window
    // menu or edge snapping).
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

Q_SIGNALS:
    // A recording was opened; path is absolute.
    void recordingOpened(const QString& path);

    void triggerEventsToShow();
    // A playback tick drew the frame that ends at that position. Emitted on
    // the playback thread at every tick, whether or not the view can keep
    // up: receivers connect directly (the view's own hand-off and position
    // are queued at most once at a time, so that a machine too busy to show
    // every frame drops frames instead of falling behind).
    void frameDrawn(quint64 position);
    void resetShowCameraFormTitle(bool);
    void toShowCameraSerial(QString);
    void toShowCameraTimestamp(uint64_t);
    void setShowCameraLiveUI(bool);

private Q_SLOTS:
    // Live-camera layout (true) or playback layout (false) of the transport
    // controls.
    void showCameraPlayingUI(bool en);

    // Record button, step back, play/pause, stop (sources/).
    void on_pb_record_clicked();
    void on_pb_prv_clicked();
    void on_pb_play_clicked();
    void on_pb_stop_clicked();

    // Title-bar window buttons: minimise and close.
    void on_pb_win_min_clicked();
    void on_pb_win_close_clicked();

    // Every menu entry (sources/mainwidget_open.cpp).
    void openActionSlot(QAction* action);
    // Loop, step forward and the seek slider (sources/mainwidget_playback.cpp).
    void on_pb_loop_clicked();
    void on_pb_next_clicked();
    void on_slider_time_sliderMoved(int position);
    void on_slider_time_sliderPressed();
    // A click on the slider's groove, a key or the wheel (SeekBarInput): a
    // seek as a drag to that position would make.
    void seekFromSliderInput(int position);
    // Keeps the playback thread's copy of the loop state up to date.
    void on_pb_loop_toggled(bool checked);
    // Queued from the playback thread: shows a reached position (the latest
    // one the thread left, queued once at a time); pauses a playback that
    // reached the end of the recording with loop off.
    void showPlaybackPosition(quint64 position, quint64 epoch);
    void showQueuedPlaybackPosition();
    void pauseAtEndOfRecording(quint64 run);
    // The speed or accumulation time changed: later frames use it.
    void applyTimeControls();

    // Title-bar maximise/restore toggle.
    void on_pb_win_max_clicked();

public Q_SLOTS:
    // Hands the finished canvas frame to the image view (GUI thread).
    void getEventsToShow();

private:
    // Title-bar menus (mainwindow/mainwidget_menus.cpp).
    void initFileMenu();
    void initDeviceMenu();
    void initHelpMenu();
    // Keys, tooltips, drops and the recent recordings
    // (mainwindow/mainwidget_player.cpp).
    void initPlayerHabits();
    // File > Recording information (mainwindow/mainwidget_player.cpp).
    void showRecordingInformation();
    // The event-rate strip along the seek slider and the pass that fills it
    // (mainwindow/mainwidget_timeline.cpp).
    void initEventRateTimeline();
    // File > Export frame and Export video (mainwindow/mainwidget_export.cpp).
    void exportFrame();
    void exportVideo();
    // Saves the frame on screen, at the sensor's size, as a PNG file; false
    // with `error` set when no source was opened yet or the file cannot be
    // written.
    bool saveShownFrame(const QString& path, QString& error);

    // Source opening (sources/mainwidget_open.cpp).
    void openCamera();
    void openRecording();

    // Recording playback (sources/mainwidget_playback.cpp).
    // The blocking part of opening a recording (worker thread), then the
    // start of its playback (GUI thread).
    void loadRecording(uint64_t& start, uint64_t& end);
    void startLoadedRecording(uint64_t start, uint64_t end);
    void togglePlayback();
    void playbackLoop();
    // One tick of the playback thread, playbackMutex held: reads and draws
    // the next slice and reports the position, or at the end of the
    // recording goes back to the start (loop on) or asks for the pause of
    // that run and returns false (loop off).
    bool playbackTick(quint64 run);
    void drawSlice(const std::shared_ptr<std::vector<orvane::Event2D>>& slice);
    // Reads the frame after the playback position, at the current speed and
    // accumulation time, without decoding ahead; playbackMutex held.
    std::shared_ptr<std::vector<orvane::Event2D>> readNextFrame();
    // Closes the open recording, if any (no playback runs).
    void releaseRecording();
    void setPositionText(uint64_t position);
    // The slider's key and wheel step (one frame span) and page (a second).
    void updateSliderSteps();
    // Seeks to a slider position as a drag does: the position and, while
    // paused, the slice from there are shown. A drag drops the position when
    // a playback tick holds the lock; a deliberate seek waits for it.
    void seekFromSlider(int position, bool waitForLock);
    // The one pair of conversions between timestamps and slider positions.
    int timestampToSlider(uint64_t timestamp) const;
    uint64_t sliderToTimestamp(int position) const;

    // Live camera and recording (sources/mainwidget_live.cpp).
    // The blocking part of opening a camera (worker thread), then the start of
    // its stream (GUI thread).
    std::shared_ptr<orvane::DvsCamera> connectCamera(const QString& serial);
    void startOpenedCamera(std::shared_ptr<orvane::DvsCamera> opened, const QString& serial);
    void toggleLiveStream();
    void drawLiveEvents(const orvane::Event2D* first, const orvane::Event2D* last);
    // Ends the recording in progress: the file is complete on return.
    void stopCameraRecording();
    // The notice of a recording that lost events.
    void reportLostEvents(const QString& path, quint64 lost, quint64 delivered);

    // Applies a drag of the grabbed resize region by (dx, dy) since the press.
    void resizeByRegion(int dx, int dy);
    // Shadow, margins, corners and frame extents for the current state.
    void updateWindowFrame();
    // A compositor started or stopped: the visible frame keeps its place and
    // size while the shadow margin around it comes or goes.
    void followCompositing();

    // The tests look in through this one struct (tests/support).
    friend struct MainWidgetAccess;

    Ui::Widget* ui;
    QMenu* fileMenu = nullptr;
    QMenu* deviceMenu = nullptr;
    QMenu* helpMenu = nullptr;
    NoticeLabel* noticeLabel = nullptr;
    PlayerShortcuts* playerShortcuts = nullptr;
    RecordingDrop* recordingDrop = nullptr;
    RecentRecordingsMenu* recentMenu = nullptr;
    QString recordingPath;  // absolute path of the open recording
    SettingsStore* settingsStore;
    orvane::DvsCameraManager cameraManager;
    std::shared_ptr<orvane::DvsCamera> camera;
    uint32_t callbackId = 0;
    EventFrameCanvas canvas;
    // Written on the driver's callback thread, read on the GUI thread.
    std::atomic<uint64_t> lastLiveTimestamp;
    std::unique_ptr<orvane::DvsFileReader> fileReader;
    // Reads the frames of fileReader, one ahead while playing; goes before it.
    std::unique_ptr<FrameDecodeAhead> decodeAhead;
    uint64_t startTimestamp = 0;
    uint64_t endTimestamp = 0;
    uint64_t currentTimestamp = 0;
    uint64_t framePeriodUs;
    std::thread playbackThread;
    ShowImageForm* showImageForm = nullptr;
    std::atomic<bool> playing;
    std::mutex playbackMutex;
    bool recording;
    // Compares what the camera delivered while recording with the file.
    RecordingLossCheck* recordingLossCheck = nullptr;
    QTimer* frameTimer = nullptr;
    int sourceMode;
    SeekBarInput* seekBarInput = nullptr;  // clicks, keys and wheel on slider_time
    // Fills strip_event_rate (mainwindow/mainwidget_timeline.cpp).
    EventRateTimeline* eventRateTimeline = nullptr;

    // Frameless window state.
    int shadowMargin;
    int resizeBorder = 0;
    bool moveByDrag = false;
    bool resizeByEdges = false;
    bool dragging = false;
    QPoint pressPos;
    QRect pressGeometry;
    QList<bool> regionGrabbed;
    QList<QRect> regionRects;
    // Maximise state, set by the title-bar toggle and by the window manager.
    bool windowMaximised = false;
    bool maximisedByWindowManager = false;
    bool savedGeometryValid = false;
    QRect savedGeometry;  // geometry the title-bar toggle restores
    // Minimum size of the visible frame; the window's minimum adds the
    // shadow band while there is one.
    QSize frameMinimumSize;

    // Playback state beside the members above.
    std::atomic<bool> loopEnabled{false};  // pb_loop's checked state, for the playback thread
    uint64_t sliderScale = 1;              // microseconds per slider step
    uint64_t playbackRun = 0;              // counts playback starts; tags end-of-recording requests
    uint64_t positionEpoch = 0;            // counts stops, steps and seeks; tags queued positions
    // What the playback thread leaves for the GUI thread: one hand-off and
    // one position at a time, whatever the number of ticks meanwhile.
    std::atomic<bool> handOffQueued{false};
    std::mutex queuedPositionMutex;
    quint64 queuedPosition = 0;       // guarded by queuedPositionMutex
    quint64 queuedPositionEpoch = 0;  // guarded by queuedPositionMutex
    bool positionQueued = false;      // guarded by queuedPositionMutex
    bool clearViewOnHandOff = false;  // the next hand-off shows the frame even if nothing was drawn
    // Speed and accumulation time (sources/TimeControls); the playback
    // thread reads their values from the two members below, which are
    // guarded by playbackMutex.
    TimeControls* timeControls = nullptr;
    uint64_t frameSpanUs;    // recording time one frame advances
    uint64_t frameWindowUs;  // the window of events one frame shows

    // File > Export video's dialog, made on first use.
    ExportVideoDialog* exportVideoDialog = nullptr;
};
