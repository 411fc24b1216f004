#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "filters/FilterSettings.h"
#include "formats/EventWriter.h"
#include "network/Endpoint.h"
#include "network/StreamClient.h"
#include "orvane/driver.h"
#include "sources/SourceFilters.h"

class EventFrameCanvas;
class QTimer;

// An AEDAT 4 network stream as a source, without a widget: it connects to a
// server, draws what arrives into the canvas through the source filters,
// asks for a frame every 33 ms, counts the events received and those it
// skipped drawing, records the stream to a file, and reconnects after a lost
// connection, waiting 1 s, 2 s, 4 s ... up to 30 s, until close().
//
// The client's callbacks run on its reader thread: they record every event
// (under the recording's lock; recording never drops one), draw at most a
// budget of events per frame (the rest of a frame's events are skipped, so
// that drawing never holds up receiving) and reach the GUI thread through
// slots queued by name. Every other member runs on the GUI thread.
class NetworkStreamController : public QObject {
    Q_OBJECT

public:
    NetworkStreamController(EventFrameCanvas& canvas, QObject* parent = nullptr);
    // Closes the stream: no callback outlives the controller.
    ~NetworkStreamController() override;

    NetworkStreamController(const NetworkStreamController&) = delete;
    NetworkStreamController& operator=(const NetworkStreamController&) = delete;

    // Connects to the stream (closing the one open); the connection and its
    // loss are told by the signals.
    void open(const orvane::network::Endpoint& where);
    // Ends the stream, the retries and a recording (its file complete).
    void close();

    bool isOpen() const { return opened_; }
    bool isConnected() const { return connected_; }
    bool isRecording() const { return writer != nullptr; }
    QString name() const { return QString::fromStdString(where.text()); }
    // The last event's timestamp, microseconds (0 before any event).
    uint64_t lastTimestamp() const { return lastEventTimestamp.load(); }
    // The stream's time: microseconds from the first event received since
    // open() to the last (streams of wall-clock times count from their start).
    uint64_t streamTime() const;
    uint64_t eventsReceived() const { return received.load(); }
    uint64_t eventsSkipped() const { return skipped.load(); }
    // Events received per second over the last second.
    double eventsPerSecond() const { return rate; }
    // The wait before the next attempt to connect, ms (0: none planned).
    int retryDelayMs() const { return plannedRetryMs; }
    // The wait before attempt n (0, 1, ...) after a lost connection.
    static int backoffMs(int attempt);

    // At most this many events are drawn per frame; the rest are skipped.
    void setDrawBudget(uint64_t events) { drawBudget = events; }

    // The filters of the events drawn, as the live camera's.
    void setFilterSettings(const filters::FilterSettings& settings) { sourceFilters.setSettings(settings); }
    uint64_t filteredEventsIn() const { return sourceFilters.eventsIn(); }
    uint64_t filteredEventsOut() const { return sourceFilters.eventsOut(); }
    void learnHotPixels(uint64_t spanUs) { sourceFilters.learnHotPixels(spanUs); }
    std::unique_ptr<filters::HotPixelMask> takeLearnedMask() { return sourceFilters.takeLearnedMask(); }

public Q_SLOTS:
    // Records the stream to the file (AEDAT 4 for .aedat4, else raw EVT 3.0)
    // from the next event on; false (recordingFailed says why) when no stream
    // is connected or the file cannot be written.
    bool startRecording(const QString& fileName);
    // Ends the recording: the file is complete on return.
    void stopRecording();

Q_SIGNALS:
    void opened(const QString& name);
    // The stream's header came: frames are width x height.
    void connected(const QString& name, int width, int height);
    // The connection was lost (or could not be made); the next attempt is in retryMs.
    void disconnected(const QString& why, int retryMs);
    void frameReady();
    void recordingChanged(bool recording);
    void recordingFailed(const QString& why);
    // Once a second: eventsPerSecond() and eventsSkipped() changed.
    void statisticsChanged();

private Q_SLOTS:
    // Queued by name from the reader thread.
    void onHeader(int width, int height, quint64 generation);
    void onEnded(const QString& why, quint64 generation);
    void onWriteFailed(const QString& why);
    void connectNow();
    void nextFrame();
    void updateStatistics();

private:
    void events(const orvane::Event2D* first, const orvane::Event2D* last);
    void stopClient();

    EventFrameCanvas& canvas;
    SourceFilters sourceFilters;
    orvane::network::Endpoint where;
    std::unique_ptr<orvane::network::StreamClient> client;
    quint64 generation = 0;  // of the client; what an older one queued is ignored
    bool opened_ = false;
    bool connected_ = false;
    int attempt = 0;
    int plannedRetryMs = 0;
    uint16_t width = 0, height = 0;

    // Used on the reader thread.
    std::atomic<bool> drawReady{false};  // the canvas has the stream's size
    std::atomic<uint64_t> drawnThisFrame{0};
    std::atomic<uint64_t> drawBudget{uint64_t(4) << 20};
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> skipped{0};
    std::atomic<uint64_t> lastEventTimestamp{0};
    std::atomic<uint64_t> firstEventTimestamp{0};
    std::atomic<bool> anyEvent{false};
    std::mutex recordMutex;  // guards writer and writeFailed
    std::unique_ptr<orvane::formats::EventWriter> writer;
    bool writeFailed = false;

    uint64_t rateLastReceived = 0;
    qint64 rateLastMs = 0;
    double rate = 0;
    QTimer* frameTimer;
    QTimer* statisticsTimer;
    QTimer* retryTimer;
};
