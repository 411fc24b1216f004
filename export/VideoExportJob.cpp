/*
 * Renders one video export on a thread of its own and reports back to the thread the job lives in.
 * start() launches run() on a new std::thread. run() opens a separate reader, plans the render,
 * opens the frame writer and renders, emitting progressed() along the way and threadEnded() last.
 * The queued threadEnded() reaches joinFinishedThread(), which joins the worker, clears busy, logs
 * and emits finished(). The atomic cancelRequested is the only member both threads touch.
 */
#include "export/VideoExportJob.h"

#include <QDebug>

#include <memory>

#include "formats/openRecording.h"
#include "orvane/driver.h"
#include "platform/driverPath.h"
#include "platform/lowerThreadPriority.h"
#include "render/FrameWriter.h"
#include "render/recordingFrameSize.h"

VideoExportJob::VideoExportJob(QObject* parent) : QObject(parent)
{
    // Queued, so the slot runs on the job's own thread after the worker has emitted. Because it
    // never runs on the worker, it can join the worker without joining its own thread.
    connect(this, &VideoExportJob::threadEnded, this, &VideoExportJob::joinFinishedThread,
            Qt::QueuedConnection);
}

VideoExportJob::~VideoExportJob()
{
    // Makes the progress callback return false so a running render stops, then waits for the
    // thread.
    cancelRequested = true;
    if (worker.joinable()) worker.join();
}

bool VideoExportJob::start(const QString& recordingPath, const QString& outputPath,
                           const render::RenderSettings& settings, const render::FrameLook& look,
                           const orvane::formats::OpenOptions& options)
{
    if (busy) return false;
    // Assigning to a joinable std::thread calls std::terminate, so any ended thread is joined
    // first.
    if (worker.joinable()) worker.join();
    busy = true;
    cancelRequested = false;
    // std::thread copies its arguments, so the worker owns its own paths, settings and look.
    worker = std::thread(&VideoExportJob::run, this, driverPath(recordingPath), options,
                         outputPath.toStdString(), settings, look);
    return true;
}

void VideoExportJob::cancel()
{
    cancelRequested = true;
}

void VideoExportJob::run(std::string recordingPath, orvane::formats::OpenOptions options,
                         std::string outputPath, render::RenderSettings settings, render::FrameLook look)
{
    // The export yields to playback and the window; on Linux the threads that
    // compress its frames inherit the lower priority.
    lowerThreadPriority();
    std::string error;
    render::RenderOutcome outcome = render::RenderOutcome::Failed;
    orvane::formats::OpenedRecording opened = orvane::formats::openRecording(recordingPath, options);
    auto& reader = opened.reader;
    if (!reader) {
        error = "cannot read the recording " + recordingPath + ": " + opened.error;
    } else {
        uint64_t start = 0, end = 0;
        reader->getStartTimestamp(start);
        reader->getEndTimestamp(end);
        const render::RenderPlan plan = render::planRender(settings, start, end);
        auto writer = render::openFrameWriter(outputPath, double(settings.framesPerSecond),
                                              render::recordingFrameSize(*reader), error);
        // A cancel that came while the reader and writer were opening ends the job as Cancelled
        // without rendering.
        if (cancelRequested) {
            outcome = render::RenderOutcome::Cancelled;
        } else if (writer) {
            // The callback returns false once a cancel is requested, which stops the render. A
            // null writer leaves the outcome Failed, with the error that openFrameWriter set.
            outcome = render::renderRecording(
                *reader, plan, start, *writer,
                [this](uint64_t done, uint64_t total) {
                    emit progressed(done, total);
                    return !cancelRequested.load();
                },
                error, look);
        }
    }
    emit threadEnded(int(outcome), QString::fromStdString(error));
}

void VideoExportJob::joinFinishedThread(int outcome, const QString& error)
{
    if (worker.joinable()) worker.join();
    busy = false;
    if (outcome == kFailed) {
        qWarning().noquote() << "Export video failed:" << error;
    } else {
        qDebug().noquote() << (outcome == kFinished ? "Export video finished" : "Export video cancelled");
    }
    emit finished(outcome, error);
}
