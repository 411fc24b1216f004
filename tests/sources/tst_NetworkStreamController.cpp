// The network stream controller on its own, without a window, against a
// server of the network library on the loopback address: it receives and
// draws, records every event to raw EVT 3.0 and AEDAT 4 files, skips drawing
// beyond its budget while receiving and recording everything, and after the
// server stops shows the loss, closes a recording cleanly and reconnects
// once the server is back.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <random>
#include <thread>

#include "display/EventFrameCanvas.h"
#include "formats/openRecording.h"
#include "network/StreamServer.h"
#include "sources/NetworkStreamController.h"

namespace {

// Far beyond what a loaded machine or a sanitizer build needs.
constexpr int kPatienceMs = 120000;

std::vector<orvane::Event2D> makeEvents(size_t n, uint64_t t0, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<orvane::Event2D> events;
    uint64_t t = t0;
    for (size_t i = 0; i < n; ++i) {
        t += rng() % 3;
        events.emplace_back(uint16_t(rng() % 346), uint16_t(rng() % 260), uint8_t(rng() % 2), t);
    }
    return events;
}

std::vector<orvane::Event2D> readAll(const QString& path)
{
    std::vector<orvane::Event2D> all;
    orvane::formats::OpenedRecording r = orvane::formats::openRecording(path.toStdString());
    if (!r.reader) return all;
    while (auto some = r.reader->readNextEvents(100000)) all.insert(all.end(), some->begin(), some->end());
    return all;
}

bool sameEvents(const std::vector<orvane::Event2D>& a, const std::vector<orvane::Event2D>& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& l, const auto& r) {
               return l.x == r.x && l.y == r.y && (l.polarity != 0) == (r.polarity != 0) &&
                      l.timestamp == r.timestamp;
           });
}

std::unique_ptr<orvane::network::StreamServer> startServer(uint16_t port)
{
    orvane::network::ServerOptions o;
    o.port = port;
    o.width = 346;
    o.height = 260;
    o.log = [](const std::string&) {};
    auto server = std::make_unique<orvane::network::StreamServer>(o);
    std::string error;
    if (!server->start(error)) return nullptr;
    return server;
}

bool send(orvane::network::StreamServer& server, const std::vector<orvane::Event2D>& events)
{
    std::string error;
    return server.send(events.data(), events.data() + events.size(), error);
}

// Waits until `done` holds (at most `ms`) without running the event loop:
// the frame timer cannot fire meanwhile, so everything received belongs to
// one frame whatever the speed of the machine.
bool waitWithinOneFrame(const std::function<bool()>& done, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

class NetworkStreamControllerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    std::unique_ptr<EventFrameCanvas> canvas;
    std::unique_ptr<NetworkStreamController> controller;

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir.isValid());
        canvas = std::make_unique<EventFrameCanvas>();
        controller = std::make_unique<NetworkStreamController>(*canvas);
    }
    void cleanup()
    {
        controller.reset();
        canvas.reset();
    }

    void backoffDoublesUpToThirtySeconds()
    {
        const int expected[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
        for (int i = 0; i < 8; ++i) QCOMPARE(NetworkStreamController::backoffMs(i), expected[i]);
    }

    // Events arrive, are drawn at the stream's size and recorded exactly.
    void receivesDrawsAndRecords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("raw EVT 3.0") << "stream.raw";
        QTest::newRow("AEDAT 4") << "stream.aedat4";
    }
    void receivesDrawsAndRecords()
    {
        QFETCH(QString, name);
        auto server = startServer(0);
        QVERIFY(server);
        QSignalSpy connected(controller.get(), &NetworkStreamController::connected);
        QSignalSpy frames(controller.get(), &NetworkStreamController::frameReady);
        controller->open({"127.0.0.1", server->port(), {}});
        QCOMPARE(controller->name(), QString("127.0.0.1:%1").arg(server->port()));
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kPatienceMs);
        QCOMPARE(connected.first().at(1).toInt(), 346);
        QCOMPARE(connected.first().at(2).toInt(), 260);
        QCOMPARE(canvas->width(), 346);
        QCOMPARE(canvas->height(), 260);

        const std::vector<orvane::Event2D> before = makeEvents(20000, 1000, 1);
        QVERIFY(send(*server, before));
        QTRY_COMPARE_WITH_TIMEOUT(controller->eventsReceived(), uint64_t(before.size()), kPatienceMs);
        QCOMPARE(controller->lastTimestamp(), before.back().timestamp);
        QCOMPARE(controller->streamTime(), before.back().timestamp - before.front().timestamp);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 1, kPatienceMs);
        // Frames are taken by the view; what was drawn since the last one shows.
        const std::vector<orvane::Event2D> drawn = makeEvents(5000, before.back().timestamp + 1, 2);
        const QString path = dir.filePath(name);
        QSignalSpy recording(controller.get(), &NetworkStreamController::recordingChanged);
        QVERIFY(controller->startRecording(path));
        QVERIFY(controller->isRecording());
        QVERIFY(send(*server, drawn));
        QTRY_COMPARE_WITH_TIMEOUT(controller->eventsReceived(), uint64_t(before.size() + drawn.size()),
                                  kPatienceMs);
        cv::Mat frame;
        canvas->takeFrame(frame);
        QCOMPARE(frame.cols, 346);
        QCOMPARE(frame.rows, 260);
        QCOMPARE(frame.type(), CV_8UC3);
        cv::Mat grey;
        canvas->takeFrame(grey);  // nothing drawn since: the background
        const orvane::Event2D& e = drawn.back();
        QVERIFY(frame.at<cv::Vec3b>(e.y, e.x) != grey.at<cv::Vec3b>(e.y, e.x));
        controller->stopRecording();
        QVERIFY(!controller->isRecording());
        QCOMPARE(recording.count(), 2);
        QVERIFY(sameEvents(readAll(path), drawn));
        QCOMPARE(controller->eventsSkipped(), uint64_t(0));
    }

    // Beyond its budget a frame's events are not drawn, but all are received and recorded.
    void skipsDrawingBeyondItsBudgetButRecordsEverything()
    {
        auto server = startServer(0);
        QVERIFY(server);
        controller->setDrawBudget(1000);
        QSignalSpy connected(controller.get(), &NetworkStreamController::connected);
        controller->open({"127.0.0.1", server->port(), {}});
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kPatienceMs);
        const QString path = dir.filePath("all.aedat4");
        QVERIFY(controller->startRecording(path));
        const std::vector<orvane::Event2D> events = makeEvents(200000, 1000, 3);
        QVERIFY(send(*server, events));
        // All of them in one frame: the first packets fill its budget, the
        // rest are skipped.
        QVERIFY(
            waitWithinOneFrame([&] { return controller->eventsReceived() == events.size(); }, kPatienceMs));
        QVERIFY(controller->eventsSkipped() > 0);
        QVERIFY(controller->eventsSkipped() < events.size());
        controller->stopRecording();
        QVERIFY(sameEvents(readAll(path), events));
    }

    // The server stops: the loss is told with the first wait (1 s), the
    // recording is closed complete, and the stream comes back with the server.
    void reconnectsAfterTheServerStops()
    {
        auto server = startServer(0);
        QVERIFY(server);
        const uint16_t port = server->port();
        QSignalSpy connected(controller.get(), &NetworkStreamController::connected);
        QSignalSpy disconnected(controller.get(), &NetworkStreamController::disconnected);
        QSignalSpy recording(controller.get(), &NetworkStreamController::recordingChanged);
        controller->open({"127.0.0.1", port, {}});
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, kPatienceMs);
        const QString path = dir.filePath("cut.raw");
        QVERIFY(controller->startRecording(path));
        const std::vector<orvane::Event2D> events = makeEvents(30000, 1000, 4);
        QVERIFY(send(*server, events));
        QTRY_COMPARE_WITH_TIMEOUT(controller->eventsReceived(), uint64_t(events.size()), kPatienceMs);

        server->stop();
        server.reset();
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, kPatienceMs);
        QCOMPARE(disconnected.first().at(1).toInt(), 1000);
        QVERIFY(!controller->isConnected());
        QVERIFY(controller->isOpen());
        QVERIFY(!controller->isRecording());
        QCOMPARE(recording.count(), 2);
        QVERIFY(sameEvents(readAll(path), events));

        // Attempts while nothing listens wait longer each time.
        QTRY_VERIFY_WITH_TIMEOUT(disconnected.count() >= 2, kPatienceMs);
        QCOMPARE(disconnected.at(1).at(1).toInt(), 2000);
        server = startServer(port);
        QVERIFY(server);
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(server->clients() == 1, kPatienceMs);
        const std::vector<orvane::Event2D> more = makeEvents(1000, 100000, 5);
        QVERIFY(send(*server, more));
        QTRY_COMPARE_WITH_TIMEOUT(controller->eventsReceived(), uint64_t(events.size() + more.size()),
                                  kPatienceMs);
        QCOMPARE(controller->retryDelayMs(), 0);

        // Closing ends the retries.
        controller->close();
        server->stop();
        QTest::qWait(0);
        QVERIFY(!controller->isOpen());
        QCOMPARE(disconnected.count(), 2);
    }
};

QTEST_GUILESS_MAIN(NetworkStreamControllerTest)
#include "tst_NetworkStreamController.moc"
