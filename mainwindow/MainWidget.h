#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "display/EventFrameCanvas.h"
#include "formats/openRecording.h"
#include "render/renderRecording.h"
#include "widgets/FramelessWindowFrame.h"

class ColourBar;
class EventRateTimeline;
class FilterPanel;
class RegionDragInput;
class ExportVideoDialog;
class NoticeLabel;
class WindowActions;
class QAction;
class QLabel;
class QMenu;
class RecentRecordingsMenu;
class RecordingDrop;
class QTimer;
class SeekBarInput;
class SettingsStore;
class LiveCameraController;
class NetworkStreamController;
class PlaybackController;
class ShowImageForm;
class TimeControls;

namespace Ui {
class Widget;  // the form's root is named "Widget"
}

// The viewer's main window: the form and its wiring. The sources are
// controllers of their own (PlaybackController plays a recording,
// LiveCameraController streams and records a camera), both drawing into the
// one event frame canvas; the window connects their signals to the widgets
// and the widgets to their slots, and hands the canvas's frames to the image
// view. It also holds the settings store, the title-bar menus and the state
// of the frameless window.
//
// sourceMode tells which source is shown: kNoSource, kLiveCamera,
// kRecording or kNetworkStream (NetworkStreamController, wired in
// mainwindow/mainwidget_network.cpp).
class MainWidget : public QWidget {
    Q_OBJECT

public:
    enum Source { kNoSource, kLiveCamera, kRecording, kNetworkStream };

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
    // file was chosen (mainwindow/mainwidget_open.cpp); false, with the log line
    // of Open Recording, when it is not a raw recording. options choose, say,
    // an AEDAT 4 event stream (default: the first).
    bool openRecordingFile(const QString& path, const orvane::formats::OpenOptions& options = {});
    // Opens the open recording again on the AEDAT 4 event stream of that id
    // (the choice in Recording information); false, with a notice, when it
    // does not open.
    bool openRecordingStream(int stream);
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

    // Hands the canvas's frame to the image view (connected to
    // getEventsToShow).
    void triggerEventsToShow();
    void resetShowCameraFormTitle(bool);
    void toShowCameraSerial(QString);
    void toShowCameraTimestamp(uint64_t);
    void setShowCameraLiveUI(bool);

private Q_SLOTS:
    // Live-camera layout (true) or playback layout (false) of the transport
    // controls.
    void showCameraPlayingUI(bool en);

    // The transport buttons (mainwindow/mainwidget_playback.cpp) and the
    // record button (mainwindow/mainwidget_live.cpp).
    void playClicked();
    void recordClicked();

    // Title-bar window buttons: minimise, maximise/restore and close.
    void minimiseClicked();
    void maximiseClicked();
    void closeClicked();

    // A click on the slider's groove, a key or the wheel (SeekBarInput): a
    // seek as a drag to that position would make.
    void seekFromSliderInput(int position);
    // The speed or accumulation time changed: later frames use it.
    void applyTimeControls();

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

    // File > Filters...: the filters and display panel, the region drawn on
    // the view, the colour bar and the rates (mainwindow/mainwidget_filters.cpp).
    void initFilters();
    void applyFilters();
    void applyDisplay();
    void learnHotPixels();
    void showFilterRates();
    // The size the filters work at: the live camera's sensor while it shows,
    // else the frames' (a recording's own size).
    QSize filterSensorSize();
    // A recording or a camera opened: the panel follows the size its filters
    // work at, the region drawn on the view the frames' size.
    void followFrameSize(QSize sensor);
    // The filters and display mode of the view, for exports.
    render::FrameLook currentFrameLook() const;

    // Source opening (mainwindow/mainwidget_open.cpp).
    void openCamera();
    void openRecording();

    // Network streams (mainwindow/mainwidget_network.cpp): File > Open
    // Network Stream, the controller's wiring, its status strip and its
    // recording.
    void initNetworkStream();
    void openNetworkStream();
    void showStreamStatus();
    void recordNetworkStream();

    // Recording playback (mainwindow/mainwidget_playback.cpp): the wiring of
    // the playback controller to the transport controls and the view.
    void initPlayback();
    // A recording started: the layout and the slider's range follow it.
    void showStartedRecording(quint64 start, quint64 end);
    // The time text and, unless the user holds it, the slider.
    void showPlaybackPosition(quint64 position);
    void setPositionText(uint64_t position);
    // The slider's key and wheel step (one frame span) and page (a second).
    void updateSliderSteps();
    // The one pair of conversions between timestamps and slider positions.
    int timestampToSlider(uint64_t timestamp) const;
    uint64_t sliderToTimestamp(int position) const;

    // What is open; the commands that depend on it follow.
    void setSource(Source source);

    // Live camera (mainwindow/mainwidget_live.cpp): the wiring of the live
    // camera controller.
    void initLiveCamera();
    void showOpenedCamera(const QString& serial);
    // The notice of a recording that lost events.
    void reportLostEvents(const QString& path, quint64 lost, quint64 delivered);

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
    WindowActions* actions = nullptr;  // every command, its keys and tooltip
    RecordingDrop* recordingDrop = nullptr;
    RecentRecordingsMenu* recentMenu = nullptr;
    SettingsStore* settingsStore;
    EventFrameCanvas canvas;
    // The sources draw into the canvas; they go before it.
    std::unique_ptr<PlaybackController> playback;
    std::unique_ptr<LiveCameraController> live;
    std::unique_ptr<NetworkStreamController> stream;
    QLabel* streamStatusLabel = nullptr;  // events/s received and skipped, over the view
    ShowImageForm* showImageForm = nullptr;
    // Hands the live camera's frames to the view every 33 ms while it streams.
    QTimer* frameTimer = nullptr;
    Source sourceMode = kNoSource;
    SeekBarInput* seekBarInput = nullptr;  // clicks, keys and wheel on slider_time
    // Fills strip_event_rate (mainwindow/mainwidget_timeline.cpp).
    EventRateTimeline* eventRateTimeline = nullptr;

    // Frameless window state.
    int shadowMargin;
    // Moving and resizing by the pointer (resize regions 18 pixels wide).
    FramelessWindowFrame frame;
    // Maximise state, set by the title-bar toggle and by the window manager.
    bool windowMaximised = false;
    bool maximisedByWindowManager = false;
    bool savedGeometryValid = false;
    QRect savedGeometry;  // geometry the title-bar toggle restores
    // Minimum size of the visible frame; the window's minimum adds the
    // shadow band while there is one.
    QSize frameMinimumSize;

    uint64_t sliderScale = 1;         // microseconds per slider step
    bool clearViewOnHandOff = false;  // the next hand-off shows the frame even if nothing was drawn
    // Speed and accumulation time of the frames played.
    TimeControls* timeControls = nullptr;

    // The filters and display panel and what goes with it.
    FilterPanel* filterPanel = nullptr;
    QAction* filtersAction = nullptr;
    ColourBar* colourBar = nullptr;
    RegionDragInput* regionInput = nullptr;
    QLabel* filterRateLabel = nullptr;
    QTimer* filterRateTimer = nullptr;
    uint64_t ratesLastIn = 0;
    uint64_t ratesLastOut = 0;
    qint64 ratesLastMs = 0;

    // File > Export video's dialog, made on first use.
    ExportVideoDialog* exportVideoDialog = nullptr;
};
