// Tells whether a camera's recording lost events. The driver records on a
// thread of its own and, when the disk cannot keep up, leaves runs out of the
// file; the viewer learns of it by comparing the events its live stream
// delivered while the recording ran with the events in the finished file.
// The file is counted on a thread of its own (a long recording takes a
// moment); the answer comes back on the GUI thread.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>

class RecordingLossCheck : public QObject {
    Q_OBJECT

public:
    explicit RecordingLossCheck(QObject* parent = nullptr);
    // Waits for a count in progress.
    ~RecordingLossCheck() override;

    // The camera delivered a run of n events (any thread; the live stream's
    // callback).
    void delivered(uint64_t n)
    {
        if (counting.load(std::memory_order_relaxed)) deliveredEvents.fetch_add(n, std::memory_order_relaxed);
    }

    // GUI thread. The recording to path has started (startRecording has
    // returned); only with the live stream on are its events seen.
    void recordingStarted(const QString& path, bool streamOn);
    // The live stream stopped while recording: the count no longer covers
    // the whole recording, so nothing is claimed about it.
    void streamStopped();
    // Before stopRecording: events delivered from now on may miss the file.
    void recordingStopping();
    // After stopRecording has returned: the file is complete; its events are
    // counted and compared.
    void recordingStopped();

signals:
    // The file of a recording whose events were all seen has been counted.
    void recordingChecked(const QString& path, quint64 written, quint64 delivered);
    // Then, when it lacks some: the recording at path lacks `lost` of the `delivered` events the camera
    // sent while it ran.
    void eventsLost(const QString& path, quint64 lost, quint64 delivered);

private slots:
    // The count of a finished file, on the GUI thread.
    void report(const QString& recording, quint64 written, quint64 delivered);

private:
    std::atomic<bool> counting{false};
    std::atomic<uint64_t> deliveredEvents{0};
    bool covered = false;  // the count covers the whole recording
    QString path;
    std::thread counter;
};
