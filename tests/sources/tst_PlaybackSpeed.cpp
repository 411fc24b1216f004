// Playback speed and accumulation time in the real main window: the time
// arithmetic of steps, seeks, stop, the end and loop at 1/1000x, 1x and 100x,
// what a frame shows, the keys [ and ], and the controls' state per source.
#include <QComboBox>
#include <QtTest>

#include <orvane/raw_writer.h>

#include <algorithm>
#include <thread>

#include "render/formatTimestamp.h"
#include "render/frameTiming.h"
#include "viewerFixture.h"

using viewer::button;
using viewer::slider;
using viewer::timeText;
using Access = MainWidgetAccess;

namespace {

// For waits on other threads and on the event loop: long enough for a
// sanitizer build on a busy machine; the waits end as soon as what they wait
// for holds.
constexpr int kDeadlineMs = 60000;

QString text(uint64_t us)
{
    return QString::fromStdString(formatTimestamp(us));
}

QString positionText(uint64_t position, uint64_t end, const QString& speed)
{
    return text(position) + "/" + text(end) + (speed == "1x" ? QString() : "  " + speed);
}

int eventPixels(const QImage& frame)
{
    return viewer::countPixels(frame, viewer::kOn) + viewer::countPixels(frame, viewer::kOff);
}

int eventsIn(const std::vector<orvane::Event2D>& events, uint64_t from, uint64_t to)
{
    return int(std::count_if(events.begin(), events.end(), [&](const orvane::Event2D& e) {
        return e.timestamp >= from && e.timestamp < to;
    }));
}

QComboBox* speedBox(MainWidget& w)
{
    return viewer::child<QComboBox>(w, "combo_speed");
}

QComboBox* accumulationBox(MainWidget& w)
{
    return viewer::child<QComboBox>(w, "combo_accumulation");
}

}  // namespace

class PlaybackSpeedTest : public ViewerFixture {
    Q_OBJECT

public:
    PlaybackSpeedTest() : ViewerFixture(options()) {}

private slots:
    void controlsOfferEverySpeedAndWindow();
    void timeArithmetic_data();
    void timeArithmetic();
    void framesShowTheirAccumulationWindow_data();
    void framesShowTheirAccumulationWindow();
    void keysChangeSpeedAndSpeedStaysForTheNextRecording();
    void liveCameraDisablesTheControls();

private:
    static Options options()
    {
        Options o;
        o.cameraSerial = "ORVSPD01";
        return o;
    }
    void openPaused(const QString& path);
    void choose(const QString& speed, const QString& accumulation = "auto");
    // One playback tick on a thread of its own, its queued reports handled.
    bool tick();
};

void PlaybackSpeedTest::openPaused(const QString& path)
{
    openRecording(path);
    QVERIFY(button(*window, "pb_play")->isChecked());
    button(*window, "pb_play")->click();
    QVERIFY(!Access::playing(*window));
    QCoreApplication::processEvents();
    // The offscreen platform activates no window when the busy indicator
    // closes; a window manager gives the activation back to the window.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void PlaybackSpeedTest::choose(const QString& speed, const QString& accumulation)
{
    const int s = speedBox(*window)->findText(speed);
    const int a = accumulationBox(*window)->findText(accumulation);
    QVERIFY2(s >= 0 && a >= 0, qPrintable(speed + " " + accumulation));
    speedBox(*window)->setCurrentIndex(s);
    accumulationBox(*window)->setCurrentIndex(a);
}

bool PlaybackSpeedTest::tick()
{
    bool goOn = false;
    std::thread([&] { goOn = Access::tick(*window); }).join();
    QCoreApplication::processEvents();
    return goOn;
}

void PlaybackSpeedTest::controlsOfferEverySpeedAndWindow()
{
    QStringList speeds;
    for (int i = 0; i < speedBox(*window)->count(); ++i) speeds << speedBox(*window)->itemText(i);
    QCOMPARE(speeds,
             (QStringList{"1/1000x", "1/100x", "1/10x", "1/4x", "1/2x", "1x", "2x", "4x", "10x", "100x"}));
    QCOMPARE(speedBox(*window)->currentText(), QString("1x"));
    QStringList windows;
    for (int i = 0; i < accumulationBox(*window)->count(); ++i)
        windows << accumulationBox(*window)->itemText(i);
    QCOMPARE(windows, (QStringList{"auto", "100 us", "1 ms", "5 ms", "10 ms", "33 ms", "100 ms"}));
    QCOMPARE(accumulationBox(*window)->currentText(), QString("auto"));
}

void PlaybackSpeedTest::timeArithmetic_data()
{
    QTest::addColumn<QString>("speed");
    QTest::addColumn<uint64_t>("span");
    QTest::newRow("1/1000x") << QString("1/1000x") << uint64_t(33);
    QTest::newRow("1x") << QString("1x") << uint64_t(33333);
    QTest::newRow("100x") << QString("100x") << uint64_t(3333300);
}

// Steps move by one span, a seek goes where it was asked, stop returns to the
// start, a step at the end stays there, and the end pauses (loop off) or plays
// on from the start (loop on): at every speed as at 1x.
void PlaybackSpeedTest::timeArithmetic()
{
    QFETCH(QString, speed);
    QFETCH(uint64_t, span);
    const uint64_t start = 100000;
    const auto events = viewer::evenEvents(start, 500, 24001);  // 12 s, one event every 0.5 ms
    const uint64_t end = events.back().timestamp;
    choose(speed);
    openPaused(writeRecording("arith.raw", events));
    QCOMPARE(slider(*window)->singleStep(), int(span));

    // Stop, then steps.
    button(*window, "pb_stop")->click();
    QCOMPARE(Access::currentTimestamp(*window), start);
    QCOMPARE(timeText(*window), positionText(start, end, speed));
    button(*window, "pb_next")->click();
    QCOMPARE(Access::currentTimestamp(*window), start + span);
    QCOMPARE(timeText(*window), positionText(start + span, end, speed));
    QCOMPARE(slider(*window)->value(), int(span));
    button(*window, "pb_next")->click();
    button(*window, "pb_prv")->click();
    QCOMPARE(Access::currentTimestamp(*window), start + span);
    QCOMPARE(timeText(*window), positionText(start + span, end, speed));

    // A seek (a key on the seek bar: one frame span) lands where it asked.
    const uint64_t from = start + 5000000;
    QSlider* s = slider(*window);
    s->setSliderDown(true);
    s->setSliderPosition(Access::toSlider(*window, from));
    s->setSliderDown(false);
    QCOMPARE(Access::currentTimestamp(*window), from);
    QTest::keyClick(s, Qt::Key_Right);
    QCOMPARE(Access::currentTimestamp(*window), from + span);
    QCOMPARE(timeText(*window), positionText(from + span, end, speed));

    // Steps at the end stay at the end.
    s->setSliderDown(true);
    s->setSliderPosition(Access::toSlider(*window, end - 10));
    s->setSliderDown(false);
    button(*window, "pb_next")->click();
    button(*window, "pb_next")->click();
    QCOMPARE(Access::currentTimestamp(*window), end);
    QCOMPARE(timeText(*window), positionText(end, end, speed));

    // The end of the recording: loop off asks for the pause, loop on goes on
    // from the start.
    s->setSliderDown(true);
    s->setSliderPosition(Access::toSlider(*window, end - 10));
    s->setSliderDown(false);
    int ticks = 0;
    while (tick() && ++ticks < 10) {
    }
    QVERIFY2(ticks < 10, "the end was reached");
    button(*window, "pb_loop")->click();
    s->setSliderDown(true);
    s->setSliderPosition(Access::toSlider(*window, end - 10));
    s->setSliderDown(false);
    ticks = 0;
    uint64_t before = Access::currentTimestamp(*window);
    bool wrapped = false;
    while (!wrapped && ++ticks < 10) {
        QVERIFY(tick());
        const uint64_t now = Access::currentTimestamp(*window);
        wrapped = now < before;
        before = now;
    }
    QVERIFY2(wrapped, "playback went on from the start");
    QVERIFY(Access::currentTimestamp(*window) <= start + span);

    // Stop from anywhere returns to the start, speed still shown.
    button(*window, "pb_stop")->click();
    QCOMPARE(Access::currentTimestamp(*window), start);
    QCOMPARE(timeText(*window), positionText(start, end, speed));
}

void PlaybackSpeedTest::framesShowTheirAccumulationWindow_data()
{
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("accumulation");
    QTest::addColumn<uint64_t>("span");
    QTest::addColumn<uint64_t>("width");
    QTest::newRow("100x auto: the last 33 ms of 3.3 s")
        << QString("100x") << QString("auto") << uint64_t(3333300) << uint64_t(33333);
    QTest::newRow("1x 1 ms: the end of the span")
        << QString("1x") << QString("1 ms") << uint64_t(33333) << uint64_t(1000);
    QTest::newRow("1/10x 33 ms: overlapping frames")
        << QString("1/10x") << QString("33 ms") << uint64_t(3333) << uint64_t(33333);
    QTest::newRow("1/2x auto: the span")
        << QString("1/2x") << QString("auto") << uint64_t(16666) << uint64_t(16666);
}

// Each frame shows the events of its window; events sit at one pixel each
// (at most 100 per frame), so the frame's event pixels count them.
void PlaybackSpeedTest::framesShowTheirAccumulationWindow()
{
    QFETCH(QString, speed);
    QFETCH(QString, accumulation);
    QFETCH(uint64_t, span);
    QFETCH(uint64_t, width);
    const uint64_t start = 0;
    // One event every 1 ms for 1 s, then one every 400 us for 16 s: the windows of
    // the frames below hold 1 to 84 events.
    auto events = viewer::evenEvents(start, 1000, 1000);
    const auto later = viewer::evenEvents(1000000, 400, 40000, 10, 200);
    events.insert(events.end(), later.begin(), later.end());
    choose(speed, accumulation);
    openPaused(writeRecording("window.raw", events));
    button(*window, "pb_stop")->click();

    uint64_t frameEnd = start;
    for (int k = 0; k < 3; ++k) {
        button(*window, "pb_next")->click();
        frameEnd += span;
        const uint64_t from = frameEnd - std::min(width, frameEnd - start);
        const int expected = eventsIn(events, from, frameEnd);
        QCOMPARE(eventPixels(viewer::shownFrame(*window)), std::min(expected, 100));
    }
    // Another window while paused draws the frame on screen again, ending
    // where it ended.
    accumulationBox(*window)->setCurrentIndex(accumulationBox(*window)->findText("100 us"));
    QCOMPARE(eventPixels(viewer::shownFrame(*window)),
             std::min(eventsIn(events, frameEnd - std::min<uint64_t>(100, frameEnd - start), frameEnd), 100));
    accumulationBox(*window)->setCurrentIndex(accumulationBox(*window)->findText(accumulation));
    QCOMPARE(eventPixels(viewer::shownFrame(*window)),
             std::min(eventsIn(events, frameEnd - std::min(width, frameEnd - start), frameEnd), 100));

    // Playing ticks show the same windows.
    const uint64_t tickFrom = frameEnd;
    QVERIFY(tick());
    const uint64_t tickEnd = tickFrom + span;
    const int expected = eventsIn(events, tickEnd - std::min(width, tickEnd - start), tickEnd);
    QVERIFY(expected > 0);
    QCOMPARE(eventPixels(viewer::shownFrame(*window)), std::min(expected, 100));
}

void PlaybackSpeedTest::keysChangeSpeedAndSpeedStaysForTheNextRecording()
{
    const auto events = viewer::evenEvents(0, 1000, 3000);
    const uint64_t end = events.back().timestamp;
    openPaused(writeRecording("first.raw", events));
    QTest::keyClick(window.get(), Qt::Key_BracketLeft);
    QTest::keyClick(window.get(), Qt::Key_BracketLeft);
    QCOMPARE(speedBox(*window)->currentText(), QString("1/4x"));
    QCOMPARE(timeText(*window).endsWith("  1/4x"), true);
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(window.get(), Qt::Key_BracketRight);
    }
    QCOMPARE(speedBox(*window)->currentText(), QString("100x"));  // stops at the fastest
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(window.get(), Qt::Key_BracketLeft);
    }
    QCOMPARE(speedBox(*window)->currentText(), QString("1/1000x"));  // and at the slowest
    QTest::keyClick(window.get(), Qt::Key_BracketRight);
    QCOMPARE(speedBox(*window)->currentText(), QString("1/100x"));
    accumulationBox(*window)->setCurrentIndex(accumulationBox(*window)->findText("5 ms"));

    openPaused(writeRecording("second.raw", events));
    QCOMPARE(speedBox(*window)->currentText(), QString("1/100x"));
    QCOMPARE(accumulationBox(*window)->currentText(), QString("5 ms"));
    QCOMPARE(slider(*window)->singleStep(), 333);
    button(*window, "pb_stop")->click();
    QCOMPARE(timeText(*window), positionText(0, end, "1/100x"));
}

void PlaybackSpeedTest::liveCameraDisablesTheControls()
{
    choose("10x");
    auto rows = viewer::answerCamerasList(0);
    QVERIFY(viewer::trigger(*window, "pb_menu_device", "Open Camera"));
    QTRY_VERIFY_WITH_TIMEOUT(Access::sourceMode(*window) == MainWidget::kLiveCamera, kDeadlineMs);
    QVERIFY(!speedBox(*window)->isEnabled());
    QVERIFY(!accumulationBox(*window)->isEnabled());
    QCOMPARE(timeText(*window), QString("--/--"));
    QTest::keyClick(window.get(), Qt::Key_BracketRight);
    QCOMPARE(speedBox(*window)->currentText(), QString("10x"));

    // A recording afterwards enables them again, at the chosen speed.
    const auto events = viewer::evenEvents(0, 1000, 100);
    openPaused(writeRecording("afterlive.raw", events));
    QVERIFY(speedBox(*window)->isEnabled());
    QVERIFY(accumulationBox(*window)->isEnabled());
    QVERIFY(timeText(*window).endsWith("  10x"));
}

QTEST_MAIN(PlaybackSpeedTest)
#include "tst_PlaybackSpeed.moc"
