// The one way the tests look into the main window: its members and private
// operations that the tests check or drive. The window befriends this struct
// alone.
#pragma once

#include <QString>
#include <QTimer>

#include <cstdint>
#include <mutex>
#include <utility>

#include "mainwindow/MainWidget.h"

struct MainWidgetAccess {
    // Form, child windows, menus.
    static Ui::Widget*& ui(MainWidget& w) { return w.ui; }
    static ShowImageForm* imageView(MainWidget& w) { return w.showImageForm; }
    static QMenu* fileMenu(MainWidget& w) { return w.fileMenu; }
    static QMenu* deviceMenu(MainWidget& w) { return w.deviceMenu; }
    static QMenu* helpMenu(MainWidget& w) { return w.helpMenu; }
    static SettingsStore* settings(MainWidget& w) { return w.settingsStore; }
    static QTimer* frameTimer(MainWidget& w) { return w.frameTimer; }
    static EventFrameCanvas& canvas(MainWidget& w) { return w.canvas; }

    // Sources.
    static int& sourceMode(MainWidget& w) { return w.sourceMode; }
    static bool playing(MainWidget& w) { return w.playing.load(); }
    static void setPlaying(MainWidget& w, bool on) { w.playing = on; }
    static bool recording(MainWidget& w) { return w.recording; }
    static uint32_t& callbackId(MainWidget& w) { return w.callbackId; }
    static std::shared_ptr<orvane::DvsCamera>& camera(MainWidget& w) { return w.camera; }
    static orvane::DvsCameraManager& cameraManager(MainWidget& w) { return w.cameraManager; }
    static bool hasCamera(MainWidget& w) { return w.camera != nullptr; }
    static std::unique_ptr<orvane::DvsFileReader>& fileReader(MainWidget& w) { return w.fileReader; }
    static bool hasFileReader(MainWidget& w) { return w.fileReader != nullptr; }
    static std::thread& playbackThread(MainWidget& w) { return w.playbackThread; }
    static uint64_t lastLiveTimestamp(MainWidget& w) { return w.lastLiveTimestamp.load(); }
    static void setLastLiveTimestamp(MainWidget& w, uint64_t t) { w.lastLiveTimestamp = t; }
    static QString recordingPath(MainWidget& w) { return w.recordingPath; }
    static bool saveShownFrame(MainWidget& w, const QString& path, QString& error)
    {
        return w.saveShownFrame(path, error);
    }
    static std::shared_ptr<orvane::DvsCamera> connectCamera(MainWidget& w, const QString& serial)
    {
        return w.connectCamera(serial);
    }
    static void toggleLiveStream(MainWidget& w) { w.toggleLiveStream(); }
    template <typename... Args>
    static void startOpenedCamera(MainWidget& w, Args&&... args)
    {
        w.startOpenedCamera(std::forward<Args>(args)...);
    }
    template <typename... Args>
    static void startLoadedRecording(MainWidget& w, Args&&... args)
    {
        w.startLoadedRecording(std::forward<Args>(args)...);
    }
    template <typename... Args>
    static void loadRecording(MainWidget& w, Args&&... args)
    {
        w.loadRecording(std::forward<Args>(args)...);
    }

    // Playback.
    static uint64_t framePeriodUs(MainWidget& w) { return w.framePeriodUs; }
    static uint64_t currentTimestamp(MainWidget& w)
    {
        std::lock_guard<std::mutex> lock(w.playbackMutex);
        return w.currentTimestamp;
    }
    static uint64_t startTimestamp(MainWidget& w) { return w.startTimestamp; }
    static int toSlider(MainWidget& w, uint64_t t) { return w.timestampToSlider(t); }
    static uint64_t fromSlider(MainWidget& w, int p) { return w.sliderToTimestamp(p); }
    // Waits until the playback thread has left its loop (end of the recording
    // with loop off), without handling any queued call.
    static void joinPlaybackThread(MainWidget& w)
    {
        if (w.playbackThread.joinable()) {
            w.playbackThread.join();
        }
    }
    static void requestPauseAtEnd(MainWidget& w, quint64 run) { w.pauseAtEndOfRecording(run); }
    // One playback tick as the playback thread runs it (call it from a
    // thread other than the GUI thread, so that what it reports is queued).
    static bool tick(MainWidget& w)
    {
        std::lock_guard<std::mutex> lock(w.playbackMutex);
        return w.playbackTick(w.playbackRun);
    }
    static quint64 playbackRun(MainWidget& w) { return w.playbackRun; }
    static void drawLive(MainWidget& w, const orvane::Event2D* first, const orvane::Event2D* last)
    {
        w.drawLiveEvents(first, last);
    }

    // Frameless window.
    static bool& dragging(MainWidget& w) { return w.dragging; }
    static QPoint& pressPos(MainWidget& w) { return w.pressPos; }
    static QRect& pressGeometry(MainWidget& w) { return w.pressGeometry; }
    static QList<bool>& regionGrabbed(MainWidget& w) { return w.regionGrabbed; }
    static QList<QRect>& regionRects(MainWidget& w) { return w.regionRects; }
    static bool& resizeByEdges(MainWidget& w) { return w.resizeByEdges; }
    static bool& moveByDrag(MainWidget& w) { return w.moveByDrag; }
    static int& shadowMargin(MainWidget& w) { return w.shadowMargin; }
    static int& resizeBorder(MainWidget& w) { return w.resizeBorder; }
};
