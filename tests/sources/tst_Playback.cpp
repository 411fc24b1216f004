// Recording playback in the real main window: recordings written with the
// driver's own writer are opened through File > "Open Recording" and played
// with the transport controls.
#include <QComboBox>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "mainwindow/SeekBarInput.h"
#include "render/formatTimestamp.h"
#include "viewerFixture.h"

using viewer::button;
using viewer::slider;
using viewer::timeText;
using Access = MainWidgetAccess;

namespace {

constexpr uint64_t kPeriod = 33333;
// For waits on playback: long enough for a sanitizer build on a busy
// machine; the waits end as soon as what they wait for holds.
constexpr int kDeadlineMs = 60000;

QString text(uint64_t us)
{
    return QString::fromStdString(formatTimestamp(us));
}

QString positionText(uint64_t position, uint64_t end)
{
    return text(position) + "/" + text(end);
}

int eventPixels(const QImage& frame)
{
    return viewer::countPixels(frame, viewer::kOn) + viewer::countPixels(frame, viewer::kOff);
}

// Hears every tick of a window's playback thread, from the frameDrawn its
// controller emits within the tick. It is connected when the window is made,
// before any playback thread exists, and samplers come and go under its own
// lock: nothing the playback thread reads is changed behind its back.
class TickListener {
public:
    explicit TickListener(MainWidget& w)
    {
        QObject::connect(
            &MainWidgetAccess::playback(w), &PlaybackController::frameDrawn, &w,
            [hub = hub](quint64 position) {
                std::lock_guard<std::mutex> lock(hub->mutex);
                for (auto* samples : hub->samplers) {
                    samples->push_back(position);
                }
            },
            Qt::DirectConnection);
    }

    struct Hub {
        std::mutex mutex;
        std::vector<std::vector<uint64_t>*> samplers;
    };
    const std::shared_ptr<Hub> hub = std::make_shared<Hub>();
};

// Records the playback position at every tick from its making until
// finish(): no position is missed, however late any thread of this process
// gets the processor.
class PositionSampler {
public:
    explicit PositionSampler(const TickListener& listener) : hub(listener.hub)
    {
        std::lock_guard<std::mutex> lock(hub->mutex);
        hub->samplers.push_back(&samples);
    }
    ~PositionSampler() { finish(); }
    PositionSampler(const PositionSampler&) = delete;
    PositionSampler& operator=(const PositionSampler&) = delete;
    void finish()
    {
        std::lock_guard<std::mutex> lock(hub->mutex);
        hub->samplers.erase(std::remove(hub->samplers.begin(), hub->samplers.end(), &samples),
                            hub->samplers.end());
    }
    std::vector<uint64_t> taken()
    {
        std::lock_guard<std::mutex> lock(hub->mutex);
        return samples;
    }
    bool any(const std::function<bool(uint64_t)>& matches)
    {
        const std::vector<uint64_t> copy = taken();
        return std::any_of(copy.begin(), copy.end(), matches);
    }

private:
    const std::shared_ptr<TickListener::Hub> hub;
    std::vector<uint64_t> samples;
};

// Number of events in [from, from + kPeriod): the pixels a slice from there
// shows (the events' pixels differ as long as there are at most 100).
int sliceEvents(const std::vector<orvane::Event2D>& events, uint64_t from)
{
    return int(std::count_if(events.begin(), events.end(), [from](const orvane::Event2D& e) {
        return e.timestamp >= from && e.timestamp < from + kPeriod;
    }));
}

bool anyDecrease(const std::vector<uint64_t>& samples)
{
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i] < samples[i - 1]) {
            return true;
        }
    }
    return false;
}

}  // namespace

class PlaybackTest : public ViewerFixture {
    Q_OBJECT

public:
    PlaybackTest() : ViewerFixture({}) {}

private slots:
    void noSourcePlayAndControlsDoNothing();
    void openingStartsPlaybackAndPositionFollows();
    void endWithLoopOffPausesAndPlayRestarts();
    void atTheEndAStepOrANewSpeedShowsTheEnd();
    void endWithLoopOnGoesOn();
    void aBusyViewDropsFramesInsteadOfFallingBehind();
    void stopWhilePlayingReturnsToStart();
    void stepsWhilePaused();
    void stepBackBelowOnePeriod_data();
    void stepBackBelowOnePeriod();
    void stepForwardPastTheEnd();
    void queuedHandOffsKeepTheLastSlice();
    void grooveClickSeeks_data();
    void grooveClickSeeks();
    void keysAndWheelStepByFrames_data();
    void keysAndWheelStepByFrames();
    void stepForwardWhilePlayingConsumesSlice();
    void sliderWhilePaused();
    void sliderWhilePlaying();
    void quietGapPlaysAsEmptyFrames();
    void startBeyond31Bits();
    void spanBeyond31Bits();
    void endOfRecordingRacingPause();
    void staleEndRequestDoesNotPauseNewPlayback();

private:
    void prepareWindow(MainWidget& w) override { ticks = std::make_unique<TickListener>(w); }
    void pause();

    std::unique_ptr<TickListener> ticks;
};

void PlaybackTest::pause()
{
    QVERIFY(button(*window, "pb_play")->isChecked());
    button(*window, "pb_play")->click();
    QVERIFY(!button(*window, "pb_play")->isChecked());
    QVERIFY(!Access::playing(*window));
}

void PlaybackTest::noSourcePlayAndControlsDoNothing()
{
    button(*window, "pb_play")->click();
    QVERIFY(!button(*window, "pb_play")->isChecked());
    button(*window, "pb_next")->click();
    button(*window, "pb_prv")->click();
    button(*window, "pb_stop")->click();
    slider(*window)->setSliderDown(true);
    slider(*window)->setSliderPosition(50);
    slider(*window)->setSliderDown(false);
    QCOMPARE(timeText(*window), QString("--/ --"));
    QCOMPARE(Access::sourceMode(*window), 0);
    QVERIFY(!Access::playing(*window));
}

void PlaybackTest::openingStartsPlaybackAndPositionFollows()
{
    const uint64_t start = 1000000;
    const auto events = viewer::evenEvents(start, 1000, 20000);  // 20 s
    const uint64_t end = events.back().timestamp;
    openRecording(writeRecording("follow.raw", events));

    QVERIFY(button(*window, "pb_play")->isChecked());
    QVERIFY(Access::playing(*window));
    QCOMPARE(Access::sourceMode(*window), 2);
    QCOMPARE(timeText(*window), positionText(start, end));
    QCOMPARE(slider(*window)->minimum(), 0);
    QCOMPARE(slider(*window)->maximum(), int(end - start));
    for (const char* name : {"pb_prv", "pb_next", "pb_stop", "pb_loop"}) {
        QVERIFY(button(*window, name)->isEnabled());
    }
    QVERIFY(slider(*window)->isEnabled());

    // Frames with the played events reach the view; the text and the slider
    // follow the played position.
    viewer::FrameWatch drawn(*window, &MainWidget::triggerEventsToShow,
                             [](const QImage& frame) { return eventPixels(frame) > 0; });
    QTRY_VERIFY_WITH_TIMEOUT(drawn.seen, kDeadlineMs);
    QTRY_VERIFY_WITH_TIMEOUT(slider(*window)->value() > 100000, kDeadlineMs);
    pause();
    const uint64_t position = Access::currentTimestamp(*window);
    QCoreApplication::processEvents();
    QCOMPARE(timeText(*window), positionText(position, end));
    QCOMPARE(slider(*window)->value(), int(position - start));
}

void PlaybackTest::endWithLoopOffPausesAndPlayRestarts()
{
    const auto events = viewer::evenEvents(0, 1000, 600);  // 0.6 s
    const uint64_t end = events.back().timestamp;
    openRecording(writeRecording("loopoff.raw", events));

    QTRY_VERIFY_WITH_TIMEOUT(!button(*window, "pb_play")->isChecked(), kDeadlineMs);
    QVERIFY(!Access::playing(*window));
    // The last position stays shown.
    QCOMPARE(Access::currentTimestamp(*window), end);
    QCOMPARE(timeText(*window), positionText(end, end));
    QCOMPARE(slider(*window)->value(), slider(*window)->maximum());

    // Play starts again from the beginning.
    PositionSampler sampler(*ticks);
    button(*window, "pb_play")->click();
    QVERIFY(button(*window, "pb_play")->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!button(*window, "pb_play")->isChecked(), kDeadlineMs);
    sampler.finish();
    const auto samples = sampler.taken();
    QVERIFY(std::any_of(samples.begin(), samples.end(), [end](uint64_t p) { return p < end / 2; }));
}

// After the recording ended (loop off), the frame, the reader and the
// position agree on the end: a step forward stays there, and a new speed
// draws the end again at its span, never the first frame.
void PlaybackTest::atTheEndAStepOrANewSpeedShowsTheEnd()
{
    const auto events = viewer::evenEvents(0, 1000, 600);  // 0.6 s, x = 10 + i % 100 at y = 10
    const uint64_t end = events.back().timestamp;
    openRecording(writeRecording("atend.raw", events));
    QTRY_VERIFY_WITH_TIMEOUT(!button(*window, "pb_play")->isChecked(), kDeadlineMs);
    QCoreApplication::processEvents();  // what the playback queued before it paused
    const QImage last = viewer::shownFrame(*window);
    QVERIFY(eventPixels(last) > 0);
    QCOMPARE(last.pixelColor(10, 10),
             viewer::kBackground);  // first event's pixel: fired at 0 and 500 ms only

    button(*window, "pb_next")->click();
    QCOMPARE(Access::currentTimestamp(*window), end);
    QCOMPARE(timeText(*window), positionText(end, end));
    QCOMPARE(viewer::shownFrame(*window), last);

    viewer::child<QComboBox>(*window, "combo_speed")->setCurrentText("2x");  // frames of 66,666 us
    QCOMPARE(Access::currentTimestamp(*window), end);
    QCOMPARE(timeText(*window).section(' ', 0, 0), positionText(end, end).section(' ', 0, 0));
    const QImage redrawn = viewer::shownFrame(*window);
    QCOMPARE(redrawn.pixelColor(10, 10), viewer::kBackground);
    QVERIFY(redrawn.pixelColor(10 + 599 % 100, 10) != viewer::kBackground);  // the last event
    QVERIFY(eventPixels(redrawn) <= 67);                                     // at most 533..599 ms

    // Play at the end starts the recording over.
    PositionSampler sampler(*ticks);
    button(*window, "pb_play")->click();
    QTRY_VERIFY_WITH_TIMEOUT(sampler.any([end](uint64_t p) { return p < end / 2; }), kDeadlineMs);
    pause();
}

// The playback thread draws a frame every tick whether or not the GUI thread
// can show it: while the GUI thread is busy, the ticks leave it one hand-off
// and one position (the latest), not one of each per tick, so a machine too
// slow to show every frame drops frames instead of falling behind.
void PlaybackTest::aBusyViewDropsFramesInsteadOfFallingBehind()
{
    PositionSampler sampled(*ticks);
    openRecording(writeRecording("busy.raw", viewer::evenEvents(0, 1000, 20000)));  // 20 s, playing
    QCoreApplication::processEvents();
    int handOffs = 0;
    QObject context;
    QObject::connect(window.get(), &MainWidget::triggerEventsToShow, &context, [&handOffs] { ++handOffs; });
    const size_t before = sampled.taken().size();
    // Busy: no events are processed while ten ticks go by.
    QDeadlineTimer deadline(kDeadlineMs);
    while (sampled.taken().size() < before + 10 && !deadline.hasExpired()) {
        std::this_thread::yield();
    }
    const std::vector<uint64_t> drawn = sampled.taken();
    QVERIFY(drawn.size() >= before + 10);
    // Paused (the playback thread has ended), the GUI thread gets to what the
    // ticks left it, and only that: a hand-off made while it works is not.
    pause();
    QCoreApplication::processEvents();
    QVERIFY2(handOffs <= 1, qPrintable(QString("%1 hand-offs for %2 ticks").arg(handOffs).arg(drawn.size())));
    // The position shown is the latest one, not the first of the ten.
    QVERIFY(slider(*window)->value() >= Access::toSlider(*window, drawn.back()));
}

void PlaybackTest::endWithLoopOnGoesOn()
{
    const auto events = viewer::evenEvents(0, 1000, 300);  // 0.3 s
    openRecording(writeRecording("loopon.raw", events));
    button(*window, "pb_loop")->click();
    QVERIFY(button(*window, "pb_loop")->isChecked());

    // Within one pass the position only grows, so a smaller value means
    // playback went on from the start; play stays on meanwhile.
    PositionSampler sampler(*ticks);
    QTRY_VERIFY_WITH_TIMEOUT(anyDecrease(sampler.taken()), kDeadlineMs);
    QVERIFY(button(*window, "pb_play")->isChecked());
    QVERIFY(Access::playing(*window));
    sampler.finish();

    // Loop off again: the next end pauses.
    button(*window, "pb_loop")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!button(*window, "pb_play")->isChecked(), kDeadlineMs);
}

void PlaybackTest::stopWhilePlayingReturnsToStart()
{
    const uint64_t start = 500000;
    const auto events = viewer::evenEvents(start, 1000, 2000);  // 2 s
    const uint64_t end = events.back().timestamp;
    openRecording(writeRecording("stop.raw", events));
    QTRY_VERIFY_WITH_TIMEOUT(Access::currentTimestamp(*window) > start + 100000, kDeadlineMs);
    // Let the playback thread queue a few position updates that the stop
    // must outdate: three more ticks, with the queue left unhandled.
    const uint64_t queuedFrom = Access::currentTimestamp(*window);
    while (Access::currentTimestamp(*window) < queuedFrom + 3 * kPeriod) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    button(*window, "pb_stop")->click();
    QCoreApplication::processEvents();
    QVERIFY(!button(*window, "pb_play")->isChecked());
    QVERIFY(!Access::playing(*window));
    QCOMPARE(Access::currentTimestamp(*window), start);
    QCOMPARE(slider(*window)->value(), 0);
    QCOMPARE(timeText(*window), positionText(start, end));
    // No playback goes on: the playback thread has ended.
    QVERIFY(!Access::playbackThreadRuns(*window));
    QCoreApplication::processEvents();
    QCOMPARE(Access::currentTimestamp(*window), start);

    // A later play starts from the start.
    PositionSampler sampler(*ticks);
    button(*window, "pb_play")->click();
    QTRY_VERIFY_WITH_TIMEOUT(sampler.any([start](uint64_t p) { return p > start; }), kDeadlineMs);
    sampler.finish();
    const auto samples = sampler.taken();
    const auto moved =
        std::find_if(samples.begin(), samples.end(), [start](uint64_t p) { return p > start; });
    QVERIFY(moved != samples.end());
    QVERIFY(*moved < start + 2 * kPeriod);
}

void PlaybackTest::stepsWhilePaused()
{
    const uint64_t start = 200000;
    const auto events = viewer::evenEvents(start, 1000, 1000);
    const uint64_t end = events.back().timestamp;
    openRecording(writeRecording("steps.raw", events));
    pause();
    button(*window, "pb_stop")->click();
    QCoreApplication::processEvents();

    button(*window, "pb_next")->click();
    QCOMPARE(Access::currentTimestamp(*window), start + kPeriod);
    QCOMPARE(timeText(*window), positionText(start + kPeriod, end));
    QCOMPARE(slider(*window)->value(), int(kPeriod));
    // The first slice [start, start + period) holds 34 events, one pixel each.
    QCOMPARE(eventPixels(viewer::shownFrame(*window)), 34);

    button(*window, "pb_next")->click();
    QCOMPARE(Access::currentTimestamp(*window), start + 2 * kPeriod);

    button(*window, "pb_prv")->click();
    QCOMPARE(Access::currentTimestamp(*window), start + kPeriod);
    QCOMPARE(timeText(*window), positionText(start + kPeriod, end));
    QCOMPARE(slider(*window)->value(), int(kPeriod));
    // The slice from the new position is drawn and shown.
    QCOMPARE(eventPixels(viewer::shownFrame(*window)), 33);
}

void PlaybackTest::stepBackBelowOnePeriod_data()
{
    QTest::addColumn<uint64_t>("start");
    QTest::newRow("recording from 0 us") << uint64_t(0);
    QTest::newRow("recording from 20 ms") << uint64_t(20000);
}

void PlaybackTest::stepBackBelowOnePeriod()
{
    QFETCH(uint64_t, start);
    const auto events = viewer::evenEvents(start, 1000, 500);
    const uint64_t end = events.back().timestamp;
    openRecording(writeRecording("stepback.raw", events));
    pause();
    button(*window, "pb_stop")->click();
    QCoreApplication::processEvents();
    const QString before = timeText(*window);

    // The step is refused: nothing changes, the position neither.
    button(*window, "pb_prv")->click();
    QCOMPARE(Access::currentTimestamp(*window), start);
    QCOMPARE(timeText(*window), before);
    QCOMPARE(slider(*window)->value(), 0);

    // Stepping forward shows the first frame.
    button(*window, "pb_next")->click();
    QCOMPARE(Access::currentTimestamp(*window), start + kPeriod);
    QCOMPARE(timeText(*window), positionText(start + kPeriod, end));
    QCOMPARE(eventPixels(viewer::shownFrame(*window)), 34);
}

void PlaybackTest::stepForwardPastTheEnd()
{
    const auto events = viewer::evenEvents(0, 1000, 100);  // 0 .. 99 ms
    const uint64_t end = events.back().timestamp;
    openRecording(writeRecording("pastend.raw", events));
    pause();
    button(*window, "pb_stop")->click();
    for (int i = 0; i < 3; ++i) {
        button(*window, "pb_next")->click();  // [0, 100 ms)
    }
    const QImage lastSlice = viewer::shownFrame(*window);
    QVERIFY(eventPixels(lastSlice) > 0);
    // Past the end there is no slice: the position stays at the end and the
    // last slice stays on screen.
    for (int i = 0; i < 2; ++i) {
        button(*window, "pb_next")->click();
        QCOMPARE(Access::currentTimestamp(*window), end);
        QCOMPARE(timeText(*window), positionText(end, end));
        QCOMPARE(slider(*window)->value(), slider(*window)->maximum());
        QCOMPARE(viewer::shownFrame(*window), lastSlice);
    }
}

// The playback thread queues one hand-off per slice; when it draws two
// slices before the GUI thread hands off, the first hand-off shows both and
// the second must keep them on screen (not show an empty frame). Ticks run
// on a thread of their own and are joined before the queue is handled, so
// the order is fixed.
void PlaybackTest::queuedHandOffsKeepTheLastSlice()
{
    std::vector<orvane::Event2D> events = viewer::evenEvents(0, 1000, 30, 10, 10);  // slice 1
    const auto second = viewer::evenEvents(40000, 1000, 20, 10, 400);               // slice 2
    events.insert(events.end(), second.begin(), second.end());
    openRecording(writeRecording("twoslices.raw", events));
    pause();
    QCoreApplication::processEvents();  // what the playback queued before the pause
    button(*window, "pb_stop")->click();
    QCOMPARE(eventPixels(viewer::shownFrame(*window)), 0);

    for (int i = 0; i < 2; ++i) {
        bool goOn = false;
        std::thread([&] { goOn = Access::tick(*window); }).join();
        QVERIFY(goOn);
    }
    QCoreApplication::processEvents();  // both hand-offs, after both slices
    const QImage shown = viewer::shownFrame(*window);
    QCOMPARE(eventPixels(shown), 50);
    QCOMPARE(timeText(*window), positionText(second.back().timestamp, second.back().timestamp));

    // The end of the recording: no slice, the view keeps the last one.
    bool goOn = true;
    std::thread([&] { goOn = Access::tick(*window); }).join();
    QVERIFY(!goOn);
    QCoreApplication::processEvents();
    QCOMPARE(viewer::shownFrame(*window), shown);
}

void PlaybackTest::grooveClickSeeks_data()
{
    QTest::addColumn<bool>("playing");
    QTest::newRow("paused") << false;
    QTest::newRow("playing") << true;
}

// A left click on the groove moves the handle under the pointer and seeks
// there, as a drag to that point would.
void PlaybackTest::grooveClickSeeks()
{
    QFETCH(bool, playing);
    const auto events = viewer::evenEvents(0, 1000, 20000);  // 20 s
    const uint64_t end = events.back().timestamp;
    openRecording(writeRecording("click.raw", events));
    if (!playing) {
        pause();
        QCoreApplication::processEvents();  // what the playback queued before the pause
    }
    QSlider* s = slider(*window);
    auto* input = s->findChild<SeekBarInput*>();
    QVERIFY(input);
    const QPoint point(s->width() * 3 / 4, s->height() / 2);
    const int target = input->valueAt(point);
    QVERIFY(target > s->maximum() / 2);
    PositionSampler sampler(*ticks);
    QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, point);
    QCOMPARE(s->value(), target);
    const uint64_t seekTo = Access::fromSlider(*window, target);
    if (playing) {
        // Playing goes on from there.
        QTRY_VERIFY_WITH_TIMEOUT(
            sampler.any([&](uint64_t p) { return p > seekTo && p < seekTo + 3 * kPeriod; }), kDeadlineMs);
        QVERIFY(Access::playing(*window));
    } else {
        QCOMPARE(Access::currentTimestamp(*window), seekTo);
        QCOMPARE(timeText(*window), positionText(seekTo, end));
        QCOMPARE(eventPixels(viewer::shownFrame(*window)), sliceEvents(events, seekTo));
    }
    QVERIFY(!s->isSliderDown());
}

void PlaybackTest::keysAndWheelStepByFrames_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<qint64>("delta");
    QTest::newRow("right") << "Right" << qint64(kPeriod);
    QTest::newRow("left") << "Left" << -qint64(kPeriod);
    QTest::newRow("page up") << "PageUp" << qint64(1000000);
    QTest::newRow("page down") << "PageDown" << -qint64(1000000);
    QTest::newRow("wheel up, one notch") << "wheel+120" << qint64(kPeriod);
    QTest::newRow("wheel down, two notches") << "wheel-240" << -2 * qint64(kPeriod);
    QTest::newRow("half a notch") << "wheel+60" << qint64(0);
}

// Keys and the wheel on the slider seek by frame periods and seconds, the
// way a drag does.
void PlaybackTest::keysAndWheelStepByFrames()
{
    QFETCH(QString, input);
    QFETCH(qint64, delta);
    const uint64_t start = 100000;
    const auto events = viewer::evenEvents(start, 1000, 5000);  // 5 s
    const uint64_t end = events.back().timestamp;
    openRecording(writeRecording("keys.raw", events));
    pause();
    QCoreApplication::processEvents();
    QSlider* s = slider(*window);
    const uint64_t from = start + 2000000;
    s->setSliderDown(true);
    s->setSliderPosition(Access::toSlider(*window, from));
    s->setSliderDown(false);
    QCOMPARE(Access::currentTimestamp(*window), from);

    if (input.startsWith("wheel")) {
        const QPoint centre(s->width() / 2, s->height() / 2);
        QWheelEvent wheel(centre, s->mapToGlobal(centre), QPoint(), QPoint(0, input.mid(5).toInt()),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(s, &wheel);
    } else {
        const QMap<QString, Qt::Key> keys{{"Right", Qt::Key_Right},
                                          {"Left", Qt::Key_Left},
                                          {"PageUp", Qt::Key_PageUp},
                                          {"PageDown", Qt::Key_PageDown}};
        QTest::keyClick(s, keys.value(input));
    }
    const uint64_t expected = uint64_t(qint64(from) + delta);
    QCOMPARE(Access::currentTimestamp(*window), expected);
    QCOMPARE(timeText(*window), positionText(expected, end));
    QCOMPARE(eventPixels(viewer::shownFrame(*window)), sliceEvents(events, expected));
}

void PlaybackTest::stepForwardWhilePlayingConsumesSlice()
{
    const auto events = viewer::evenEvents(0, 1000, 20000);  // 20 s
    openRecording(writeRecording("nextplaying.raw", events));
    QTRY_VERIFY_WITH_TIMEOUT(Access::currentTimestamp(*window) > 100000, kDeadlineMs);
    button(*window, "pb_next")->click();
    const uint64_t afterStep = Access::currentTimestamp(*window);
    // The following ticks continue after the consumed slice.
    QTRY_VERIFY_WITH_TIMEOUT(Access::currentTimestamp(*window) > afterStep, kDeadlineMs);
    QVERIFY(Access::playing(*window));
}

void PlaybackTest::sliderWhilePaused()
{
    const uint64_t start = 100000;
    const auto events = viewer::evenEvents(start, 1000, 2000);
    const uint64_t end = events.back().timestamp;
    openRecording(writeRecording("sliderpaused.raw", events));
    pause();
    QCoreApplication::processEvents();

    QSlider* s = slider(*window);
    // Press: seeks to the slider's value and shows the slice from there.
    s->setValue(700000);
    s->setSliderDown(true);
    QCOMPARE(Access::currentTimestamp(*window), start + 700000);
    QCOMPARE(timeText(*window), positionText(start + 700000, end));
    QCOMPARE(eventPixels(viewer::shownFrame(*window)), 34);

    // Drag: seeks and shows the slice at each position reached.
    s->setSliderPosition(1200000);
    QCOMPARE(Access::currentTimestamp(*window), start + 1200000);
    QCOMPARE(timeText(*window), positionText(start + 1200000, end));
    QCOMPARE(eventPixels(viewer::shownFrame(*window)), 34);
    s->setSliderDown(false);

    // Playing goes on from there.
    button(*window, "pb_next")->click();
    QCOMPARE(Access::currentTimestamp(*window), start + 1200000 + kPeriod);
}

void PlaybackTest::sliderWhilePlaying()
{
    const uint64_t start = 0;
    const auto events = viewer::evenEvents(start, 1000, 20000);  // 20 s
    openRecording(writeRecording("sliderplaying.raw", events));
    QTRY_VERIFY_WITH_TIMEOUT(Access::currentTimestamp(*window) > 50000, kDeadlineMs);

    QSlider* s = slider(*window);
    PositionSampler sampler(*ticks);
    s->setSliderDown(true);
    s->setSliderPosition(15000000);
    s->setSliderDown(false);
    // Playback continues from the dragged position at the next tick.
    QTRY_VERIFY_WITH_TIMEOUT(sampler.any([](uint64_t p) { return p > 15000000; }), kDeadlineMs);
    sampler.finish();
    const auto samples = sampler.taken();
    const auto moved = std::find_if(samples.begin(), samples.end(), [](uint64_t p) { return p > 15000000; });
    QVERIFY(moved != samples.end());
    QVERIFY(*moved < 15000000 + 2 * kPeriod);
    QTRY_VERIFY_WITH_TIMEOUT(s->value() > 15000000, kDeadlineMs);
    QVERIFY(Access::playing(*window));
}

void PlaybackTest::quietGapPlaysAsEmptyFrames()
{
    // 0.1 s of events, 0.6 s without any, then 0.1 s of events.
    std::vector<orvane::Event2D> events = viewer::evenEvents(0, 1000, 100);
    const auto after = viewer::evenEvents(700000, 1000, 100);
    events.insert(events.end(), after.begin(), after.end());
    const uint64_t end = events.back().timestamp;
    openRecording(writeRecording("gap.raw", events));

    // While playing, the position moves through the gap one period per tick
    // and play stays on until the events after the gap have been played.
    QElapsedTimer played;
    played.start();
    PositionSampler sampler(*ticks);
    QTRY_VERIFY_WITH_TIMEOUT(!button(*window, "pb_play")->isChecked(), kDeadlineMs);
    sampler.finish();
    // The quiet 0.6 s are played in real time, not skipped: the 0.8 s
    // recording takes at least about as long as itself.
    QVERIFY(played.elapsed() >= 700);
    const std::vector<uint64_t> samples = sampler.taken();
    QVERIFY(std::any_of(samples.begin(), samples.end(), [](uint64_t p) { return p > 200000 && p < 600000; }));
    // In the gap the position steps one period at a time from the last event
    // before it (99 ms).
    QVERIFY(std::all_of(samples.begin(), samples.end(),
                        [](uint64_t p) { return p <= 99000 || p >= 700000 || (p - 99000) % kPeriod == 0; }));
    QCOMPARE(Access::currentTimestamp(*window), end);

    // Stepping through the gap: empty frames, one period per step.
    button(*window, "pb_stop")->click();
    for (int i = 0; i < 4; ++i) {
        button(*window, "pb_next")->click();
    }
    const uint64_t inGap = Access::currentTimestamp(*window);
    button(*window, "pb_next")->click();
    QCOMPARE(Access::currentTimestamp(*window), inGap + kPeriod);
    QCOMPARE(eventPixels(viewer::shownFrame(*window)), 0);
    QCOMPARE(timeText(*window), positionText(inGap + kPeriod, end));
}

void PlaybackTest::startBeyond31Bits()
{
    const uint64_t start = 3000000000ull;  // 50 minutes
    const auto events = viewer::evenEvents(start, 1000, 1000);
    const uint64_t end = events.back().timestamp;
    openRecording(writeRecording("late.raw", events));
    button(*window, "pb_loop")->click();  // keeps playing however slow this machine is
    QCOMPARE(timeText(*window), positionText(start, end));
    QCOMPARE(timeText(*window), QString("50:00:000000/50:00:999000"));
    QCOMPARE(slider(*window)->minimum(), 0);
    QCOMPARE(slider(*window)->maximum(), 999000);
    QTRY_VERIFY_WITH_TIMEOUT(slider(*window)->value() > 0, kDeadlineMs);
    pause();

    slider(*window)->setValue(500000);
    slider(*window)->setSliderDown(true);
    slider(*window)->setSliderDown(false);
    QCOMPARE(Access::currentTimestamp(*window), start + 500000);
    QCOMPARE(timeText(*window), positionText(start + 500000, end));
    button(*window, "pb_prv")->click();
    QCOMPARE(Access::currentTimestamp(*window), start + 500000 - kPeriod);
    QCOMPARE(slider(*window)->value(), int(500000 - kPeriod));
}

void PlaybackTest::spanBeyond31Bits()
{
    // One event every 10 s for 50 minutes: the span does not fit 31 bits.
    const uint64_t start = 7000000;
    const auto events = viewer::evenEvents(start, 10000000, 301);
    const uint64_t end = events.back().timestamp;
    QCOMPARE(end - start, uint64_t(3000000000ull));
    openRecording(writeRecording("long.raw", events));
    pause();

    QSlider* s = slider(*window);
    QCOMPARE(s->minimum(), 0);
    QVERIFY(s->maximum() > 0);
    QCOMPARE(Access::fromSlider(*window, s->maximum()), end);
    // Positions map monotonically and round-trip through the slider.
    for (uint64_t t : std::vector<uint64_t>{start, start + 1, start + 1500000000ull, end - 1, end}) {
        const int p = Access::toSlider(*window, t);
        QVERIFY(p >= 0 && p <= s->maximum());
        QVERIFY(Access::fromSlider(*window, p) <= t);
        QVERIFY(t - Access::fromSlider(*window, p) < 2);
    }

    // Seeking to the middle lands in the middle.
    s->setValue(s->maximum() / 2);
    s->setSliderDown(true);
    s->setSliderDown(false);
    const uint64_t middle = Access::currentTimestamp(*window);
    QVERIFY(middle > start + 1499999000ull && middle < start + 1500001000ull);
    QCOMPARE(timeText(*window), positionText(middle, end));
}

void PlaybackTest::endOfRecordingRacingPause()
{
    const auto events = viewer::evenEvents(0, 1000, 100);  // 0.1 s
    openRecording(writeRecording("race.raw", events));
    // The playback thread reaches the end and asks for the pause; before the
    // request is handled the user pauses.
    Access::joinPlaybackThread(*window);
    QVERIFY(button(*window, "pb_play")->isChecked());
    button(*window, "pb_play")->click();
    QVERIFY(!Access::playing(*window));
    QCoreApplication::processEvents();  // the queued request is handled here
    QVERIFY(!Access::playing(*window));
    QVERIFY(!button(*window, "pb_play")->isChecked());
}

void PlaybackTest::staleEndRequestDoesNotPauseNewPlayback()
{
    const auto events = viewer::evenEvents(0, 1000, 3000);
    openRecording(writeRecording("stale.raw", events));
    const quint64 firstRun = Access::playbackRun(*window);
    pause();
    button(*window, "pb_play")->click();
    QVERIFY(Access::playing(*window));
    // A request from the earlier playback arrives late.
    Access::requestPauseAtEnd(*window, firstRun);
    QVERIFY(Access::playing(*window));
    QVERIFY(button(*window, "pb_play")->isChecked());
}

QTEST_MAIN(PlaybackTest)
#include "tst_Playback.moc"
