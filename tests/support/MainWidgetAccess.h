// The one way the tests look into the main window: its members and private
// operations that the tests check or drive. The window befriends this struct
// alone.
#pragma once

#include <QString>
#include <QTimer>

#include <cstdint>
#include <mutex>
#include <utility>

#include "filterpanel/FilterPanel.h"
#include "mainwindow/MainWidget.h"
#include "sources/LiveCameraController.h"
#include "sources/PlaybackController.h"
#include "support/PlaybackControllerAccess.h"

struct MainWidgetAccess {
    // Form, child windows, menus.
    static Ui::Widget*& ui(MainWidget& w) { return w.ui; }
    static ShowImageForm* imageView(MainWidget& w) { return w.showImageForm; }
    static QMenu* fileMenu(MainWidget& w) { return w.fileMenu; }
    static FilterPanel* filterPanel(MainWidget& w) { return w.filterPanel; }
    static QMenu* deviceMenu(MainWidget& w) { return w.deviceMenu; }
    static QMenu* helpMenu(MainWidget& w) { return w.helpMenu; }
    static SettingsStore* settings(MainWidget& w) { return w.settingsStore; }
    static QTimer* frameTimer(MainWidget& w) { return w.frameTimer; }
    static EventFrameCanvas& canvas(MainWidget& w) { return w.canvas; }

    // Sources: the window's two controllers, and what the tests read of them.
    static PlaybackController& playback(MainWidget& w) { return *w.playback; }
    static LiveCameraController& live(MainWidget& w) { return *w.live; }
    static int sourceMode(MainWidget& w) { return w.sourceMode; }
    static void setSourceMode(MainWidget& w, int mode) { w.setSource(static_cast<MainWidget::Source>(mode)); }
    static bool playing(MainWidget& w) { return w.playback->isPlaying() || w.live->isStreaming(); }
    static bool recording(MainWidget& w) { return w.live->isRecording(); }
    static uint32_t callbackId(MainWidget& w) { return w.live->callbackId(); }
    static std::shared_ptr<orvane::DvsCamera> camera(MainWidget& w) { return w.live->camera(); }
    static bool hasCamera(MainWidget& w) { return w.live->isOpen(); }
    static bool hasFileReader(MainWidget& w) { return w.playback->isOpen(); }
    static orvane::DvsFileReader* fileReader(MainWidget& w) { return w.playback->reader(); }
    static uint64_t lastLiveTimestamp(MainWidget& w) { return w.live->lastTimestamp(); }
    static QString recordingPath(MainWidget& w) { return w.playback->path(); }
    static bool saveShownFrame(MainWidget& w, const QString& path, QString& error)
    {
        return w.saveShownFrame(path, error);
    }
    static std::shared_ptr<orvane::DvsCamera> connectCamera(MainWidget& w, const QString& serial)
    {
        return w.live->connect(serial);
    }
    static void toggleLiveStream(MainWidget& w) { w.live->toggleStream(); }
    static void startOpenedCamera(MainWidget& w, std::shared_ptr<orvane::DvsCamera> opened,
                                  const QString& serial)
    {
        w.live->start(std::move(opened), serial);
    }

    // Playback.
    static uint64_t framePeriodUs(MainWidget& w) { return w.playback->framePeriodUs(); }
    static uint64_t currentTimestamp(MainWidget& w) { return w.playback->position(); }
    static uint64_t startTimestamp(MainWidget& w) { return w.playback->startTimestamp(); }
    static int toSlider(MainWidget& w, uint64_t t) { return w.timestampToSlider(t); }
    static uint64_t fromSlider(MainWidget& w, int p) { return w.sliderToTimestamp(p); }
    // Waits until the playback thread has left its loop (end of the recording
    // with loop off), without handling any queued call.
    static void joinPlaybackThread(MainWidget& w) { PlaybackControllerAccess::join(*w.playback); }
    static bool playbackThreadRuns(MainWidget& w)
    {
        return PlaybackControllerAccess::threadRuns(*w.playback);
    }
    static void requestPauseAtEnd(MainWidget& w, quint64 run) { w.playback->pauseAtEnd(run); }
    // One playback tick as the playback thread runs it (call it from a
    // thread other than the GUI thread, so that what it reports is queued).
    static bool tick(MainWidget& w)
    {
        std::lock_guard<std::mutex> lock(w.playback->lock());
        return w.playback->tick(w.playback->currentRun());
    }
    static quint64 playbackRun(MainWidget& w) { return w.playback->currentRun(); }
    static void drawLive(MainWidget& w, const orvane::Event2D* first, const orvane::Event2D* last)
    {
        w.live->drawEvents(first, last);
    }

    // Frameless window.
    static bool& dragging(MainWidget& w) { return w.frame.dragging; }
    static QPoint& pressPos(MainWidget& w) { return w.frame.pressPos; }
    static QRect& pressGeometry(MainWidget& w) { return w.frame.pressGeometry; }
    static QList<bool>& regionGrabbed(MainWidget& w) { return w.frame.regionGrabbed; }
    static QList<QRect>& regionRects(MainWidget& w) { return w.frame.regionRects; }
    static bool& resizeByEdges(MainWidget& w) { return w.frame.resizeByEdges; }
    static bool& moveByDrag(MainWidget& w) { return w.frame.moveByDrag; }
    static int& shadowMargin(MainWidget& w) { return w.shadowMargin; }
    static int& resizeBorder(MainWidget& w) { return w.frame.resizeBorder; }
};
