// The playback controller on its own, without a window: a recording written
// with the driver's writer is opened, played, stepped, sought and stopped
// through the controller's slots, and what it reports is checked from its
// signals and the canvas it draws into.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <opencv2/core.hpp>

#include "display/EventFrameCanvas.h"
#include "orvane/raw_writer.h"
#include "sources/PlaybackController.h"
#include "support/PlaybackControllerAccess.h"

namespace {

constexpr uint64_t kPeriod = 33333;
// For waits on the playback thread: long enough for a sanitizer build on a
// busy machine; the waits end as soon as what they wait for holds.
constexpr int kDeadlineMs = 60000;

// One event per millisecond from t = 1000 us to t = endUs; the pixel moves
// along the diagonal with time, so that a frame shows where it comes from.
std::vector<orvane::Event2D> steadyEvents(uint64_t endUs)
{
    std::vector<orvane::Event2D> events;
    for (uint64_t t = 1000; t <= endUs; t += 1000) {
        const auto i = uint16_t(t / 1000);
        events.emplace_back(uint16_t(i % 1280), uint16_t(i % 720), uint8_t(i % 2), t);
    }
    return events;
}

cv::Vec3b pixel(const cv::Mat& frame, int x, int y)
{
    return frame.at<cv::Vec3b>(y, x);
}

}  // namespace

class PlaybackControllerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    std::unique_ptr<EventFrameCanvas> canvas;
    std::unique_ptr<PlaybackController> controller;

    QString write(const QString& name, const std::vector<orvane::Event2D>& events)
    {
        const QString path = dir.filePath(name);
        return orvane::writeRawFile(QFile::encodeName(path).toStdString(), events) ? path : QString();
    }

    // Opens and starts the recording, then pauses it at its start.
    bool openPaused(const QString& path)
    {
        if (!controller->open(path)) return false;
        controller->load();
        controller->start();
        controller->pause();
        controller->stop();
        cv::Mat cleared;
        canvas->takeFrame(cleared);  // what the stop's cleared view hands off
        return !controller->isPlaying() && controller->position() == controller->startTimestamp();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir.isValid());
        canvas = std::make_unique<EventFrameCanvas>();
        controller = std::make_unique<PlaybackController>(*canvas, kPeriod);
    }
    void cleanup()
    {
        controller.reset();
        canvas.reset();
    }

    // Start reports the recording's times, shows its start, plays it: the
    // position moves and frames reach the canvas.
    void startPlaysFromTheStart()
    {
        const QString path = write("play.raw", steadyEvents(2000000));
        QVERIFY(controller->open(path));
        QCOMPARE(controller->path(), QFileInfo(path).absoluteFilePath());
        controller->load();
        QSignalSpy started(controller.get(), &PlaybackController::started);
        QSignalSpy positions(controller.get(), &PlaybackController::positionChanged);
        QSignalSpy playing(controller.get(), &PlaybackController::playingChanged);
        QSignalSpy frames(controller.get(), &PlaybackController::frameReady);
        controller->start();

        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().at(0).value<quint64>(), quint64(1000));
        QCOMPARE(started.first().at(1).value<quint64>(), quint64(2000000));
        QCOMPARE(positions.first().first().value<quint64>(), quint64(1000));
        QCOMPARE(playing.size(), 1);
        QCOMPARE(playing.first().first().toBool(), true);
        QVERIFY(controller->isPlaying());

        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 2, kDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(positions.last().first().value<quint64>() > 1000, kDeadlineMs);
        cv::Mat frame;
        QVERIFY(canvas->takeDrawnFrame(frame));

        controller->pause();
        QVERIFY(!controller->isPlaying());
        QVERIFY(!PlaybackControllerAccess::threadRuns(*controller));
        QCOMPARE(playing.last().first().toBool(), false);
    }

    // A file that is no recording opens nothing; play then refuses.
    void whatIsNoRecordingIsRefused()
    {
        const QString path = dir.filePath("notes.raw");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("no events here\n");
        file.close();
        QTest::ignoreMessage(QtDebugMsg, "not raw file.");
        QVERIFY(!controller->open(path));
        QVERIFY(!controller->isOpen());

        QSignalSpy playing(controller.get(), &PlaybackController::playingChanged);
        QTest::ignoreMessage(QtDebugMsg, "Please load file first.");
        controller->play();
        QCOMPARE(playing.size(), 1);
        QCOMPARE(playing.first().first().toBool(), false);
        QVERIFY(!PlaybackControllerAccess::threadRuns(*controller));
    }

    // Paused: steps move by one frame span and draw the frame; a step back
    // within the first span is refused and reports nothing; stop goes back to
    // the start with a cleared view.
    void stepsAndStop()
    {
        QVERIFY(openPaused(write("steps.raw", steadyEvents(1000000))));
        QSignalSpy positions(controller.get(), &PlaybackController::positionChanged);
        QSignalSpy frames(controller.get(), &PlaybackController::frameReady);
        QSignalSpy cleared(controller.get(), &PlaybackController::viewCleared);

        controller->stepBack();  // at 1000 us, within the first span
        QCOMPARE(positions.size(), 0);
        QCOMPARE(frames.size(), 0);
        QCOMPARE(controller->position(), quint64(1000));

        controller->stepForward();
        controller->stepForward();
        QCOMPARE(controller->position(), quint64(1000 + 2 * kPeriod));
        QCOMPARE(positions.last().first().value<quint64>(), quint64(1000 + 2 * kPeriod));
        QCOMPARE(frames.size(), 2);
        cv::Mat frame;
        QVERIFY(canvas->takeDrawnFrame(frame));
        // The second frame holds the events of [1000 + period, 1000 + 2 period).
        const int x = int((1000 + kPeriod + 5000) / 1000);
        QVERIFY(pixel(frame, x, x) != pixel(frame, 1000, 10));

        controller->stepBack();
        QCOMPARE(controller->position(), quint64(1000 + kPeriod));
        QCOMPARE(frames.size(), 3);

        controller->stop();
        QCOMPARE(controller->position(), quint64(1000));
        QCOMPARE(positions.last().first().value<quint64>(), quint64(1000));
        QCOMPARE(cleared.size(), 1);
    }

    // A seek while paused draws the frame from the target; a seek past the
    // last event is refused and the position stays.
    void seeksWhilePaused()
    {
        QVERIFY(openPaused(write("seek.raw", steadyEvents(1000000))));
        QSignalSpy frames(controller.get(), &PlaybackController::frameReady);
        QVERIFY(controller->seek(500000, PlaybackController::SeekKind::Jump));
        QCOMPARE(controller->position(), quint64(500000));
        QCOMPARE(frames.size(), 1);
        cv::Mat frame;
        QVERIFY(canvas->takeDrawnFrame(frame));
        QVERIFY(pixel(frame, 510 % 1280, 510 % 720) != pixel(frame, 1000, 10));

        QVERIFY(!controller->seek(5000000, PlaybackController::SeekKind::Jump));
        QCOMPARE(controller->position(), quint64(500000));
        QCOMPARE(frames.size(), 1);
    }

    // New timing while paused draws the frame on screen again with the new
    // window and shows the position (whose text carries the speed).
    void newTimingRedrawsWhilePaused()
    {
        QVERIFY(openPaused(write("timing.raw", steadyEvents(1000000))));
        controller->stepForward();
        QSignalSpy frames(controller.get(), &PlaybackController::frameReady);
        QSignalSpy positions(controller.get(), &PlaybackController::positionChanged);
        controller->setTiming(kPeriod, 10 * kPeriod);
        QCOMPARE(frames.size(), 1);
        QCOMPARE(positions.size(), 1);
        QCOMPARE(positions.first().first().value<quint64>(), quint64(1000 + kPeriod));
    }

    // With loop off the playback pauses at the end with the position there;
    // play then starts over. With loop on it goes on from the start.
    void endOfRecording()
    {
        QVERIFY(openPaused(write("end.raw", steadyEvents(2000000))));
        QSignalSpy playing(controller.get(), &PlaybackController::playingChanged);
        controller->setTiming(10 * kPeriod, 10 * kPeriod);  // seven ticks to the end
        controller->play();
        QTRY_VERIFY_WITH_TIMEOUT(!controller->isPlaying(), kDeadlineMs);
        QCOMPARE(playing.last().first().toBool(), false);
        QCOMPARE(controller->position(), controller->endTimestamp());

        controller->play();
        QVERIFY(controller->isPlaying());
        controller->pause();
        QVERIFY(controller->position() < controller->endTimestamp());

        controller->setLoop(true);
        QSignalSpy positions(controller.get(), &PlaybackController::positionChanged);
        controller->play();
        // Past the end and back: a position below one seen before.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                quint64 highest = 0;
                for (const QList<QVariant>& p : positions) {
                    const quint64 value = p.first().value<quint64>();
                    if (value < highest) return true;
                    highest = std::max(highest, value);
                }
                return false;
            }(),
            kDeadlineMs);
        QVERIFY(controller->isPlaying());
    }

    // A pause asked for by a run that has ended leaves a later run playing.
    void pauseOfAnEndedRunIsIgnored()
    {
        QVERIFY(openPaused(write("runs.raw", steadyEvents(2000000))));
        controller->play();
        const quint64 first = controller->currentRun();
        controller->pause();
        controller->play();
        controller->pauseAtEnd(first);
        QVERIFY(controller->isPlaying());
        controller->pauseAtEnd(controller->currentRun());
        QVERIFY(!controller->isPlaying());
    }

    // Destroying the controller while it plays pauses and joins the thread
    // (a joinable thread reaching its destructor would abort).
    void destroyedWhilePlaying()
    {
        QVERIFY(controller->open(write("long.raw", steadyEvents(20000000))));
        controller->load();
        controller->start();
        QTRY_VERIFY_WITH_TIMEOUT(controller->position() > 1000, kDeadlineMs);  // the thread is ticking
        controller.reset();
    }
};

QTEST_GUILESS_MAIN(PlaybackControllerTest)
#include "tst_PlaybackController.moc"
