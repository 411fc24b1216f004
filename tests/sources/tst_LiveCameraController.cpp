// The live camera controller on its own, without a window, over the driver's
// scripted cameras: opening, streaming into the canvas, recording to a file
// and closing, checked from its signals, the canvas and the files.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <opencv2/core.hpp>

#include "display/EventFrameCanvas.h"
#include "orvane/virtual_camera.h"
#include "sources/LiveCameraController.h"

namespace vc = orvane::virtual_camera;

namespace {

const char* const kSerial = "ORVCTL01";

// Every event of the recording at path, in file order.
std::vector<orvane::Event2D> readAll(const QString& path)
{
    std::vector<orvane::Event2D> all;
    auto reader = orvane::DvsFileReader::createFileReader(QFile::encodeName(path).toStdString());
    if (!reader) return all;
    reader->loadFile();
    while (auto events = reader->readNextEvents(100000)) {
        all.insert(all.end(), events->begin(), events->end());
    }
    return all;
}

std::vector<orvane::Event2D> run(uint64_t t0, int n, uint16_t x0)
{
    std::vector<orvane::Event2D> events;
    for (int i = 0; i < n; ++i) {
        events.emplace_back(uint16_t(x0 + i % 100), uint16_t(i % 700), uint8_t(i % 2), t0 + uint64_t(i));
    }
    return events;
}

bool sameEvents(const std::vector<orvane::Event2D>& a, const std::vector<orvane::Event2D>& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& l, const auto& r) {
               return l.x == r.x && l.y == r.y && l.polarity == r.polarity && l.timestamp == r.timestamp;
           });
}

}  // namespace

class LiveCameraControllerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    std::unique_ptr<EventFrameCanvas> canvas;
    std::unique_ptr<LiveCameraController> controller;

    bool openScripted() { return controller->start(controller->connect(kSerial), kSerial); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir.isValid());
        vc::clear();
        QVERIFY(vc::addScripted(kSerial));
        canvas = std::make_unique<EventFrameCanvas>();
        controller = std::make_unique<LiveCameraController>(*canvas);
    }
    void cleanup()
    {
        controller.reset();
        canvas.reset();
        vc::reset();
    }

    // An opened camera streams: its runs reach the canvas and the last
    // timestamp; a stop ends the stream and keeps the camera.
    void opensAndStreams()
    {
        QSignalSpy opened(controller.get(), &LiveCameraController::opened);
        QSignalSpy streaming(controller.get(), &LiveCameraController::streamingChanged);
        QTest::ignoreMessage(QtDebugMsg, "start camera.");
        QVERIFY(openScripted());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toString(), QString(kSerial));
        QCOMPARE(streaming.size(), 1);
        QVERIFY(streaming.first().first().toBool());
        QVERIFY(controller->isStreaming());

        QVERIFY(vc::pushRun(kSerial, {{100, 100, 1, 5000}, {200, 200, 0, 7123}}));
        QVERIFY(vc::waitUntilDelivered(kSerial));
        QCOMPARE(controller->lastTimestamp(), uint64_t(7123));
        cv::Mat frame;
        QVERIFY(canvas->takeDrawnFrame(frame));
        QVERIFY(frame.at<cv::Vec3b>(100, 100) != frame.at<cv::Vec3b>(200, 200));
        QVERIFY(frame.at<cv::Vec3b>(100, 100) != frame.at<cv::Vec3b>(300, 300));

        QTest::ignoreMessage(QtDebugMsg, "stop camera.");
        controller->toggleStream();
        QVERIFY(!controller->isStreaming());
        QVERIFY(!streaming.last().first().toBool());
        QVERIFY(controller->isOpen());  // stopped, still open
    }

    // A failed open releases the camera in use and reports nothing opened.
    void failedOpenReleasesThePrevious()
    {
        QVERIFY(openScripted());
        QVERIFY(vc::addScripted("ORVCTL02"));
        QVERIFY(vc::setOpenFails("ORVCTL02", true));
        QSignalSpy opened(controller.get(), &LiveCameraController::opened);
        QTest::ignoreMessage(QtDebugMsg, "Open camera: ORVCTL02 failed.");
        QVERIFY(!controller->start(controller->connect("ORVCTL02"), "ORVCTL02"));
        QCOMPARE(opened.size(), 0);
        QVERIFY(!controller->isOpen());
        QVERIFY(!controller->isStreaming());
    }

    // What the camera sent while recording is in the file, event for event;
    // closing the camera while it records ends the recording with a complete
    // file first.
    void recordsUntilStoppedOrClosed_data()
    {
        QTest::addColumn<bool>("closeInstead");
        QTest::newRow("stop") << false;
        QTest::newRow("close") << true;
    }
    void recordsUntilStoppedOrClosed()
    {
        QFETCH(bool, closeInstead);
        QVERIFY(openScripted());
        QSignalSpy recording(controller.get(), &LiveCameraController::recordingChanged);
        const QString path = dir.filePath(QStringLiteral("%1.raw").arg(QTest::currentDataTag()));
        QVERIFY(controller->startRecording(path));
        QVERIFY(controller->isRecording());
        QVERIFY(!controller->startRecording(path));  // one recording at a time

        std::vector<orvane::Event2D> pushed;
        for (int r = 0; r < 10; ++r) {
            const auto events = run(1000 + uint64_t(r) * 10000, 500, uint16_t(r * 10));
            pushed.insert(pushed.end(), events.begin(), events.end());
            QVERIFY(vc::pushRun(kSerial, events));
        }
        QVERIFY(vc::waitUntilDelivered(kSerial));
        QTest::ignoreMessage(QtDebugMsg, "stop recording");
        if (closeInstead) {
            controller->close();
            QVERIFY(!controller->isOpen());
        } else {
            controller->stopRecording();
        }
        QVERIFY(!controller->isRecording());
        QCOMPARE(recording.size(), 3);
        QVERIFY(!recording.last().first().toBool());
        QVERIFY(sameEvents(readAll(path), pushed));
    }

    // A camera that went away while streaming is still torn down; recording
    // it is refused.
    void unpluggedCameraIsTornDown()
    {
        QVERIFY(openScripted());
        QVERIFY(vc::unplug(kSerial));
        QTest::ignoreMessage(QtDebugMsg, "Please connect camera first.");
        QTest::ignoreMessage(QtDebugMsg, "stop camera.");
        controller->toggleStream();
        QVERIFY(!controller->isStreaming());
        QVERIFY(!controller->startRecording(dir.filePath("gone.raw")));
        QVERIFY(!QFile::exists(dir.filePath("gone.raw")));
    }
};

QTEST_GUILESS_MAIN(LiveCameraControllerTest)
#include "tst_LiveCameraController.moc"
