/*
 * Connects to a network event stream and reconnects with growing waits after each loss until
 * closed. Each client gets a generation number. Its header and end notices are queued to
 * GUI-thread slots with that number, and notices from an older client are ignored. On the reader
 * thread, events() records every run under recordMutex, draws up to a per-frame budget, and counts
 * what was received and skipped. nextFrame resets the budget every 33 ms, and updateStatistics
 * turns the received count into a rate each second.
 */
#include "sources/NetworkStreamController.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

#include "display/EventFrameCanvas.h"

NetworkStreamController::NetworkStreamController(EventFrameCanvas& canvas, QObject* parent)
    : QObject(parent),
      canvas(canvas),
      frameTimer(new QTimer(this)),
      statisticsTimer(new QTimer(this)),
      retryTimer(new QTimer(this))
{
    // Each loss arms exactly one retry.
    retryTimer->setSingleShot(true);
    QObject::connect(frameTimer, &QTimer::timeout, this, &NetworkStreamController::nextFrame);
    QObject::connect(statisticsTimer, &QTimer::timeout, this, &NetworkStreamController::updateStatistics);
    QObject::connect(retryTimer, &QTimer::timeout, this, &NetworkStreamController::connectNow);
}

NetworkStreamController::~NetworkStreamController()
{
    close();
}

int NetworkStreamController::backoffMs(int attempt)
{
    // The shift is capped at 5, so it cannot overflow. Attempt 0 waits 1000 ms and attempt 3 waits
    // 8000 ms. Attempt 5 would wait 32000 ms and is cut to 30000, as is every later attempt.
    return std::min(30000, 1000 << std::min(attempt, 5));
}

void NetworkStreamController::open(const orvane::network::Endpoint& endpoint)
{
    close();
    where = endpoint;
    opened_ = true;
    attempt = 0;
    received = 0;
    skipped = 0;
    lastEventTimestamp = 0;
    firstEventTimestamp = 0;
    anyEvent = false;
    rateLastReceived = 0;
    // Starting the rate clock now keeps the first rate from spanning the time since the epoch.
    rateLastMs = QDateTime::currentMSecsSinceEpoch();
    rate = 0;
    emit opened(name());
    frameTimer->start(33);
    statisticsTimer->start(1000);
    connectNow();
}

void NetworkStreamController::close()
{
    // The timers stop first, so no retry or frame tick fires during teardown. The client stops
    // before the recording closes, so no run is written into a finished file.
    retryTimer->stop();
    frameTimer->stop();
    statisticsTimer->stop();
    stopClient();
    stopRecording();
    opened_ = false;
    plannedRetryMs = 0;
}

void NetworkStreamController::stopClient()
{
    if (client) client->stop();  // no callback after this
    client.reset();
    // After this, header and end notices already queued by this client are ignored.
    ++generation;
    connected_ = false;
    // Until the next header sizes the canvas, arriving events are counted as skipped instead of
    // drawn.
    drawReady = false;
}

uint64_t NetworkStreamController::streamTime() const
{
    if (!anyEvent.load()) return 0;
    const uint64_t first = firstEventTimestamp.load(), last = lastEventTimestamp.load();
    // Timestamps that do not increase give 0 instead of wrapping.
    return last > first ? last - first : 0;
}

void NetworkStreamController::connectNow()
{
    stopClient();
    plannedRetryMs = 0;
    // Captured by the queued callbacks, so onHeader and onEnded can tell this client from later
    // ones.
    const quint64 id = generation;
    orvane::network::ClientCallbacks callbacks;
    callbacks.header = [this, id](const orvane::network::StreamHeader& h) {
        QMetaObject::invokeMethod(this, "onHeader", Qt::QueuedConnection, Q_ARG(int, h.width),
                                  Q_ARG(int, h.height), Q_ARG(quint64, id));
    };
    callbacks.events = [this](const orvane::Event2D* first, const orvane::Event2D* last) {
        events(first, last);
    };
    callbacks.ended = [this, id](const std::string& why, bool) {
        QMetaObject::invokeMethod(this, "onEnded", Qt::QueuedConnection,
                                  Q_ARG(QString, QString::fromStdString(why)), Q_ARG(quint64, id));
    };
    client = std::make_unique<orvane::network::StreamClient>(where, std::move(callbacks));
    client->start();
}

void NetworkStreamController::onHeader(int w, int h, quint64 id)
{
    if (id != generation) return;
    // A stream that gives no size is drawn at the sensor size of the viewer.
    width = uint16_t(w > 0 ? w : EventFrameCanvas::kWidth);
    height = uint16_t(h > 0 ? h : EventFrameCanvas::kHeight);
    canvas.setSize(width, height);
    sourceFilters.setSensorSize(width, height);
    sourceFilters.restart();
    // A successful header resets attempt, so the next loss waits 1 s again.
    connected_ = true;
    attempt = 0;
    drawReady = true;
    qDebug().noquote() << "Network stream" << name() << "connected:" << width << "x" << height;
    emit connected(name(), width, height);
}

void NetworkStreamController::onEnded(const QString& why, quint64 id)
{
    if (id != generation) return;
    // Stopping the client also starts a new generation, so anything else this client queued is
    // ignored.
    stopClient();
    // The recording ends with a complete file; a new one starts only when asked.
    stopRecording();
    // Post-increment: the first loss waits backoffMs(0) = 1000 ms, and the second waits 2000 ms.
    plannedRetryMs = backoffMs(attempt++);
    retryTimer->start(plannedRetryMs);
    qWarning().noquote() << "Network stream" << name() << "ended:" << why << "- retrying in"
                         << plannedRetryMs / 1000 << "s";
    emit disconnected(why, plannedRetryMs);
}

void NetworkStreamController::events(const orvane::Event2D* first, const orvane::Event2D* last)
{
    const uint64_t n = uint64_t(last - first);
    // Only the reader thread writes these. open() clears anyEvent, so the first timestamp is set
    // once per open.
    if (!anyEvent.load(std::memory_order_relaxed)) {
        firstEventTimestamp = first->timestamp;
        anyEvent = true;
    }
    lastEventTimestamp.store((last - 1)->timestamp, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        // After one failed write, writeFailed stops further writes, and the failure is reported
        // once on the GUI thread.
        if (writer && !writeFailed && !writer->write(first, last)) {
            writeFailed = true;
            QMetaObject::invokeMethod(this, "onWriteFailed", Qt::QueuedConnection,
                                      Q_ARG(QString, QString::fromStdString(writer->error())));
        }
    }
    // Drawing takes at most the budget of each frame: receiving and recording go on.
    if (!drawReady.load() || drawnThisFrame.load(std::memory_order_relaxed) >= drawBudget.load()) {
        skipped.fetch_add(n, std::memory_order_relaxed);
    } else {
        drawnThisFrame.fetch_add(n, std::memory_order_relaxed);
        const SourceFilters::Run run = sourceFilters.filter(first, last);
        canvas.drawEvents(run.first, run.last);
    }
    // Counted once handled (recorded, and drawn or skipped): whoever reads
    // the count sees them in the canvas and the file.
    received.fetch_add(n, std::memory_order_release);
}

void NetworkStreamController::nextFrame()
{
    // Every 33 ms tick gives the next frame a fresh draw budget.
    drawnThisFrame = 0;
    emit frameReady();
}

void NetworkStreamController::updateStatistics()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const uint64_t total = received.load();
    // Example: received rose from 20000 to 50000 over 1000 ms, a rate of 30000 per second. An
    // unchanged clock keeps the old rate instead of dividing by zero.
    if (now > rateLastMs) rate = double(total - rateLastReceived) * 1000.0 / double(now - rateLastMs);
    rateLastReceived = total;
    rateLastMs = now;
    emit statisticsChanged();
}

bool NetworkStreamController::startRecording(const QString& fileName)
{
    // Refused while no header has given the writer its size, or while a writer is already open.
    if (!connected_ || writer) {
        emit recordingChanged(isRecording());
        return false;
    }
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // The suffix is compared in lower case: clip.AEDAT4 and clip.aedat give AEDAT 4. Any other
    // suffix, or none, gives raw EVT 3.0.
    const auto format = suffix == "aedat4" || suffix == "aedat" ? orvane::formats::OutputFormat::Aedat4
                                                                : orvane::formats::OutputFormat::RawEvt3;
    auto w = orvane::formats::createEventWriter(format);
    orvane::formats::WriterOptions options;
    options.width = width;
    options.height = height;
    // The file is opened before the lock is taken, so the reader thread never waits on the open.
    if (!w->open(fileName.toStdString(), options)) {
        emit recordingFailed(QString::fromStdString(w->error()));
        emit recordingChanged(false);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        writer = std::move(w);
        writeFailed = false;
    }
    qDebug().noquote() << "Recording the network stream to" << fileName;
    emit recordingChanged(true);
    return true;
}

void NetworkStreamController::stopRecording()
{
    std::unique_ptr<orvane::formats::EventWriter> done;
    bool failed = false;
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        // Taking the writer under the lock stops the reader thread from writing. Closing it
        // outside the lock keeps events() from waiting on the close.
        done = std::move(writer);
        failed = writeFailed;
    }
    if (!done) return;
    // After a failed write, only recordingChanged is emitted here. The failure goes through
    // onWriteFailed.
    if (!failed && !done->close()) emit recordingFailed(QString::fromStdString(done->error()));
    emit recordingChanged(false);
}

void NetworkStreamController::onWriteFailed(const QString& why)
{
    qWarning().noquote() << "Recording the network stream failed:" << why;
    // The writer removes its partial file once it goes.
    {
        std::lock_guard<std::mutex> lock(recordMutex);
        // If stopRecording has already taken the writer, this reset does nothing.
        writer.reset();
    }
    emit recordingFailed(why);
    emit recordingChanged(false);
}
