// The event-rate pass: its bins against a plain count of generated
// recordings, the progressive delivery to the GUI thread, and its
// cancellation when another recording opens or the window goes.
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <orvane/driver.h>
#include <orvane/raw_writer.h>

#include "mainwindow/MainWidget.h"
#include "recordingWithGaps.h"
#include "support/MainWidgetAccess.h"
#include "timeline/EventRateStrip.h"
#include "timeline/EventRateTimeline.h"
#include "timeline/countEventRate.h"

using namespace timeline_test;

Q_DECLARE_METATYPE(orvane::RawEncoding)

namespace {

// Long enough for a pass under a sanitizer on a machine kept busy by other
// programs; the waits end as soon as what they wait for holds.
constexpr int kPassDeadlineMs = 60000;

// Holds a pass (on its thread, in its hook) until the test releases it or the
// pass is cancelled; false if neither came within the deadline.
bool holdPass(QSemaphore& release, const std::atomic<bool>& cancelled)
{
    const QDeadlineTimer deadline(kPassDeadlineMs);
    while (!release.tryAcquire(1, 10))
        if (cancelled || deadline.hasExpired()) return false;
    return true;
}

// Holds a pass until it is cancelled; false if it was not within the deadline.
bool holdPassUntilCancelled(const std::atomic<bool>& cancelled)
{
    QSemaphore never;
    return !holdPass(never, cancelled) && cancelled;
}

std::vector<uint64_t> countsOf(const EventRateBins& bins)
{
    std::vector<uint64_t> counts;
    for (size_t i = 0; i < bins.binCount(); ++i) counts.push_back(bins.count(i));
    return counts;
}

// One event every microsecond for `events` events from t = 50: a pass over
// it takes a while.
std::vector<orvane::Event2D> denseEvents(uint64_t events)
{
    return eventsOf({{50, 50 + events, 1}});
}

}  // namespace

class EventRateTimelineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void binsMatchAPlainCount_data();
    void binsMatchAPlainCount();
    void gapsAndBurstsShowInTheBins();
    void binEdgesAreWholeMicroseconds();
    void cancelledPassStopsEarly();

    void binsArriveProgressively();
    void newRecordingDropsTheOldPass();
    void cancelStopsDeliveries();
    void unreadableFileGivesNoBins();

    void windowStartsThePassAndOpeningAnotherReplacesIt();
    void closingTheWindowDuringAPass();

private:
    QString write(const QString& name, const std::vector<orvane::Event2D>& events,
                  orvane::RawEncoding encoding = orvane::RawEncoding::Evt3);
    QTemporaryDir workDir;
};

void EventRateTimelineTest::initTestCase()
{
    // The passes here keep their priority: at the weakest one a machine busy
    // with other programs leaves them next to no processor time.
    qputenv("ORVANE_KEEP_THREAD_PRIORITY", "1");
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
}

QString EventRateTimelineTest::write(const QString& name, const std::vector<orvane::Event2D>& events,
                                     orvane::RawEncoding encoding)
{
    const QString path = workDir.filePath(name);
    if (!orvane::writeRawFile(path.toStdString(), events, encoding)) return QString();
    return path;
}

void EventRateTimelineTest::binsMatchAPlainCount_data()
{
    QTest::addColumn<orvane::RawEncoding>("encoding");
    QTest::addColumn<int>("binCount");
    QTest::addColumn<bool>("shortRecording");
    QTest::newRow("evt3, 4096 bins") << orvane::RawEncoding::Evt3 << 4096 << false;
    QTest::newRow("evt3, 7 bins") << orvane::RawEncoding::Evt3 << 7 << false;
    QTest::newRow("evt2, 2048 bins") << orvane::RawEncoding::Evt2 << 2048 << false;
    QTest::newRow("evt21, 1000 bins") << orvane::RawEncoding::Evt21 << 1000 << false;
    // 300 us of recording and 4096 bins asked for: one bin per microsecond.
    QTest::newRow("shorter than the bins") << orvane::RawEncoding::Evt3 << 4096 << true;
}

void EventRateTimelineTest::binsMatchAPlainCount()
{
    QFETCH(orvane::RawEncoding, encoding);
    QFETCH(int, binCount);
    QFETCH(bool, shortRecording);
    const auto events = shortRecording ? eventsOf({{5000, 5100, 3}, {5200, 5300, 1}}) : burstsAndGapEvents();
    const QString path = write("plain.raw", events, encoding);
    QVERIFY(!path.isEmpty());

    auto reader = orvane::DvsFileReader::createFileReader(path.toStdString());
    QVERIFY(reader);
    reader->loadFile();
    uint64_t start = 0;
    uint64_t end = 0;
    reader->getStartTimestamp(start);
    reader->getEndTimestamp(end);
    QCOMPARE(start, events.front().timestamp);
    QCOMPARE(end, events.back().timestamp);

    EventRateBins bins(start, end, size_t(binCount));
    std::atomic<bool> cancel{false};
    std::vector<size_t> reported;
    QVERIFY(countEventRate(*reader, bins, cancel, [&](size_t filled) { reported.push_back(filled); }));

    const std::vector<uint64_t> expected = plainCount(events, size_t(binCount));
    QCOMPARE(bins.binCount(), expected.size());
    if (shortRecording) QCOMPARE(bins.binCount(), size_t(end - start + 1));
    QCOMPARE(countsOf(bins), expected);
    QVERIFY(bins.isComplete());
    // Reports of more and more counted bins, the last one of all of them.
    QVERIFY(!reported.empty());
    QVERIFY(std::adjacent_find(reported.begin(), reported.end(), std::greater_equal<size_t>()) ==
            reported.end());
    QCOMPARE(reported.back(), bins.binCount());
}

void EventRateTimelineTest::gapsAndBurstsShowInTheBins()
{
    const auto events = burstsAndGapEvents();
    const QString path = write("gap.raw", events);
    auto reader = orvane::DvsFileReader::createFileReader(path.toStdString());
    reader->loadFile();
    EventRateBins bins(events.front().timestamp, events.back().timestamp, 4096);
    std::atomic<bool> cancel{false};
    QVERIFY(countEventRate(*reader, bins, cancel));

    // Every bin wholly inside the gap is empty; the bins around it are not.
    const size_t gapFirst = bins.binOf(400000) + 1;
    const size_t gapLast = bins.binOf(700000 - 1) - 1;
    QVERIFY(gapLast > gapFirst + 1000);
    for (size_t i = gapFirst; i <= gapLast; ++i) QCOMPARE(bins.count(i), uint64_t(0));
    QVERIFY(bins.count(bins.binOf(399500)) > 0);
    QVERIFY(bins.count(bins.binOf(700000)) > 0);
    // The burst's rate is about 1 Mev/s, the quiet part's 2 kev/s.
    QVERIFY(qAbs(bins.rate(bins.binOf(205000)) - 1e6) < 1e5);
    const double quiet = bins.rate(bins.binOf(100000), bins.binOf(150000));
    QVERIFY2(qAbs(quiet - 2000) < 100, qPrintable(QString::number(quiet)));
    QCOMPARE(bins.rate(gapFirst, gapLast), 0.0);
}

void EventRateTimelineTest::binEdgesAreWholeMicroseconds()
{
    // 10 us in 3 bins: [0, 4), [4, 7), [7, 10).
    const EventRateBins bins(100, 109, 3);
    QCOMPARE(bins.binCount(), size_t(3));
    QCOMPARE(bins.binStart(0), uint64_t(100));
    QCOMPARE(bins.binStart(1), uint64_t(104));
    QCOMPARE(bins.binStart(2), uint64_t(107));
    QCOMPARE(bins.binStart(3), uint64_t(110));
    const struct {
        uint64_t t;
        size_t bin;
    } cases[] = {{0, 0}, {100, 0}, {103, 0}, {104, 1}, {106, 1}, {107, 2}, {109, 2}, {500, 2}};
    for (const auto& c : cases) QCOMPARE(bins.binOf(c.t), c.bin);
    // A recording of a single microsecond has one bin.
    QCOMPARE(EventRateBins(7, 7, 4096).binCount(), size_t(1));
}

void EventRateTimelineTest::cancelledPassStopsEarly()
{
    const auto events = denseEvents(200000);
    const QString path = write("cancel-early.raw", events);
    auto reader = orvane::DvsFileReader::createFileReader(path.toStdString());
    reader->loadFile();
    EventRateBins bins(events.front().timestamp, events.back().timestamp, 100);
    std::atomic<bool> cancel{false};
    size_t reports = 0;
    const bool complete = countEventRate(*reader, bins, cancel, [&](size_t) {
        ++reports;
        cancel = true;
    });
    QVERIFY(!complete);
    QCOMPARE(reports, size_t(1));
    const size_t filled = bins.filled();
    QVERIFY(filled > 0 && filled < 50);
    // The counted bins are right; nothing was read past the first read.
    const auto expected = plainCount(events, 100);
    for (size_t i = 0; i < filled; ++i) QCOMPARE(bins.count(i), expected[i]);
    for (size_t i = filled + 1; i < 100; ++i) QCOMPARE(bins.count(i), uint64_t(0));
}

void EventRateTimelineTest::binsArriveProgressively()
{
    const auto events = burstsAndGapEvents();
    const QString path = write("progress.raw", events);
    EventRateTimeline timeline;
    timeline.setDeliveryInterval(std::chrono::milliseconds(0));
    std::vector<size_t> filled;
    connect(&timeline, &EventRateTimeline::binsChanged, this,
            [&] { filled.push_back(timeline.bins().filled()); });
    QSignalSpy finished(&timeline, &EventRateTimeline::finished);
    timeline.start(path);
    QVERIFY(finished.wait(kPassDeadlineMs));
    QCOMPARE(finished.count(), 1);

    // The first delivery sets up the empty bins, later ones add to them.
    QVERIFY(filled.size() > 10);
    QCOMPARE(filled.front(), size_t(0));
    QVERIFY(std::is_sorted(filled.begin(), filled.end()));
    QVERIFY(std::count_if(filled.begin(), filled.end(),
                          [&](size_t f) { return f > 0 && f < EventRateTimeline::kBinCount; }) > 1);
    QCOMPARE(timeline.bins().startTime(), events.front().timestamp);
    QCOMPARE(timeline.bins().endTime(), events.back().timestamp);
    QCOMPARE(countsOf(timeline.bins()), plainCount(events, EventRateTimeline::kBinCount));
}

void EventRateTimelineTest::newRecordingDropsTheOldPass()
{
    const auto first = denseEvents(200000);
    const auto second = burstsAndGapEvents();
    const QString firstPath = write("first.raw", first);
    const QString secondPath = write("second.raw", second);
    // The GUI thread handles none of what the first pass delivers until the
    // second recording opens: the pass's first two deliveries (the bins'
    // range and counts) are still queued then.
    QSemaphore twoQueued;
    std::atomic<int> deliveries{0};
    EventRateTimeline timeline;
    timeline.setDeliveryInterval(std::chrono::milliseconds(0));
    QSignalSpy finished(&timeline, &EventRateTimeline::finished);
    timeline.setPassHookForTests([&](const std::atomic<bool>&) {
        if (++deliveries == 2) twoQueued.release();
    });
    timeline.start(firstPath);
    QVERIFY(twoQueued.tryAcquire(1, kPassDeadlineMs));
    timeline.setPassHookForTests({});
    const quint64 before = timeline.generation();
    timeline.start(secondPath);
    QVERIFY(timeline.generation() > before);
    QVERIFY(timeline.bins().isEmpty());

    bool sawFirst = false;
    connect(&timeline, &EventRateTimeline::binsChanged, this, [&] {
        const EventRateBins& bins = timeline.bins();
        if (!bins.isEmpty() && bins.endTime() != second.back().timestamp) sawFirst = true;
    });
    QVERIFY(finished.wait(kPassDeadlineMs));
    QCoreApplication::processEvents();
    QVERIFY(!sawFirst);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(timeline.bins().startTime(), second.front().timestamp);
    QCOMPARE(countsOf(timeline.bins()), plainCount(second, EventRateTimeline::kBinCount));
}

void EventRateTimelineTest::cancelStopsDeliveries()
{
    const QString path = write("cancel.raw", denseEvents(200000));
    // The pass is held after its third delivery until the GUI thread has
    // applied the three; then it queues a fourth, which the GUI thread has
    // not handled when the pass is cancelled.
    QSemaphore thirdQueued;
    QSemaphore resume;
    QSemaphore fourthQueued;
    std::atomic<int> deliveries{0};
    EventRateTimeline timeline;
    timeline.setDeliveryInterval(std::chrono::milliseconds(0));
    timeline.setPassHookForTests([&](const std::atomic<bool>& cancelled) {
        const int delivery = ++deliveries;
        if (delivery == 3) {
            thirdQueued.release();
            holdPass(resume, cancelled);
        } else if (delivery == 4) {
            fourthQueued.release();
        }
    });
    timeline.start(path);
    QVERIFY(thirdQueued.tryAcquire(1, kPassDeadlineMs));
    QCoreApplication::sendPostedEvents(&timeline);
    QVERIFY(!timeline.bins().isEmpty());
    QVERIFY(timeline.bins().filled() > 0);
    QVERIFY(!timeline.isFinished());
    resume.release();
    QVERIFY(fourthQueued.tryAcquire(1, kPassDeadlineMs));

    QSignalSpy changed(&timeline, &EventRateTimeline::binsChanged);
    timeline.cancel();
    QVERIFY(!timeline.isCounting());
    QCOMPARE(changed.count(), 1);  // the bins were dropped
    QVERIFY(timeline.bins().isEmpty());
    // What the cancelled pass had queued (the fourth delivery at least) is
    // not applied.
    QCoreApplication::sendPostedEvents(&timeline);
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
    QVERIFY(timeline.bins().isEmpty());
}

void EventRateTimelineTest::unreadableFileGivesNoBins()
{
    QFile notRaw(workDir.filePath("not-raw.raw"));
    QVERIFY(notRaw.open(QIODevice::WriteOnly));
    notRaw.write("this is not an event file\n");
    notRaw.close();
    for (const QString& path : {workDir.filePath("missing.raw"), notRaw.fileName()}) {
        EventRateTimeline timeline;
        QSignalSpy changed(&timeline, &EventRateTimeline::binsChanged);
        timeline.start(path);
        // Once the pass has ended, all it queued is there to be handled.
        QTRY_VERIFY_WITH_TIMEOUT(!timeline.isCounting(), kPassDeadlineMs);
        QCoreApplication::sendPostedEvents(&timeline);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);
        QVERIFY(timeline.bins().isEmpty());
    }
}

void EventRateTimelineTest::windowStartsThePassAndOpeningAnotherReplacesIt()
{
    const auto first = denseEvents(200000);
    const auto second = burstsAndGapEvents();
    const QString firstPath = write("window-first.raw", first);
    const QString secondPath = write("window-second.raw", second);
    MainWidget window;
    window.show();
    auto* strip = window.findChild<EventRateStrip*>("strip_event_rate");
    auto* timeline = window.findChild<EventRateTimeline*>();
    QVERIFY(strip);
    QVERIFY(timeline);
    QVERIFY(strip->bins().isEmpty());

    QVERIFY(window.openRecordingFile(firstPath));
    QTRY_VERIFY_WITH_TIMEOUT(!strip->bins().isEmpty(), kPassDeadlineMs);
    QCOMPARE(strip->bins().endTime(), first.back().timestamp);

    bool sawFirst = false;
    connect(timeline, &EventRateTimeline::binsChanged, this, [&] {
        if (!strip->bins().isEmpty() && strip->bins().endTime() != second.back().timestamp) sawFirst = true;
    });
    QVERIFY(window.openRecordingFile(secondPath));
    QTRY_VERIFY_WITH_TIMEOUT(strip->bins().isComplete(), kPassDeadlineMs);
    QVERIFY(!sawFirst);
    QCOMPARE(strip->bins().startTime(), second.front().timestamp);
    QCOMPARE(strip->bins().endTime(), second.back().timestamp);
    QCOMPARE(countsOf(strip->bins()), plainCount(second, EventRateTimeline::kBinCount));

    // A file that is not a recording leaves no strip behind.
    QVERIFY(!window.openRecordingFile(workDir.filePath("missing.raw")));
    QVERIFY(strip->bins().isEmpty());
}

void EventRateTimelineTest::closingTheWindowDuringAPass()
{
    const QString path = write("closing.raw", denseEvents(2000000));
    // The pass is held at its first delivery until it is cancelled, so the
    // window closes while it runs.
    QSemaphore passRuns;
    std::atomic<int> deliveries{0};
    std::atomic<bool> heldUntilCancelled{false};
    auto window = std::make_unique<MainWidget>();
    auto* timeline = window->findChild<EventRateTimeline*>();
    QVERIFY(timeline);
    timeline->setPassHookForTests([&](const std::atomic<bool>& cancelled) {
        if (++deliveries != 1) return;
        passRuns.release();
        heldUntilCancelled = holdPassUntilCancelled(cancelled);
    });
    window->show();
    QVERIFY(window->openRecordingFile(path));
    QVERIFY(passRuns.tryAcquire(1, kPassDeadlineMs));
    // Closing cancels the pass and joins it: nothing runs on after the
    // window.
    window.reset();
    QVERIFY(heldUntilCancelled);
    QCOMPARE(deliveries.load(), 1);
    // What the pass queued for the timeline went with it.
    QCoreApplication::processEvents();
}

QTEST_MAIN(EventRateTimelineTest)
#include "tst_EventRateTimeline.moc"
