#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "formats/openRecording.h"
#include "render/renderRecording.h"

// One video export from a recording, on a thread of its own.
//
// The job opens its own reader on the recording file, so the viewer's
// playback (which owns the viewer's reader) goes on undisturbed. Progress
// and the end are signalled to the GUI thread; cancel() stops the render
// after the frame in progress and removes what was written. Destroying the
// job cancels a running render and waits for its thread.
class VideoExportJob : public QObject {
    Q_OBJECT

public:
    // The values of finished()'s outcome.
    static constexpr int kFinished = int(render::RenderOutcome::Finished);
    static constexpr int kCancelled = int(render::RenderOutcome::Cancelled);
    static constexpr int kFailed = int(render::RenderOutcome::Failed);

    explicit VideoExportJob(QObject* parent = nullptr);
    ~VideoExportJob() override;
    VideoExportJob(const VideoExportJob&) = delete;
    VideoExportJob& operator=(const VideoExportJob&) = delete;

    // Starts rendering the recording at `recordingPath` (opened with
    // `options`) into `outputPath`, its frames through the filters and in the
    // display mode of `look`. False when a render is still running.
    bool start(const QString& recordingPath, const QString& outputPath,
               const render::RenderSettings& settings, const render::FrameLook& look = {},
               const orvane::formats::OpenOptions& options = {});
    void cancel();
    bool running() const { return busy; }

Q_SIGNALS:
    void progressed(quint64 done, quint64 total);
    // outcome is kFinished, kCancelled or kFailed; error says why it failed.
    void finished(int outcome, const QString& error);
    // Emitted by the worker as its last act; the job joins the thread, then
    // emits finished().
    void threadEnded(int outcome, const QString& error);

private Q_SLOTS:
    void joinFinishedThread(int outcome, const QString& error);

private:
    void run(std::string recordingPath, orvane::formats::OpenOptions options, std::string outputPath,
             render::RenderSettings settings, render::FrameLook look);

    std::thread worker;
    std::atomic<bool> cancelRequested{false};
    bool busy = false;  // GUI thread only
};
