// The event-rate strip: its columns and hover text over known bins, what it
// draws, and in the window its hover text, its position mark and a click
// that seeks as a click on the seek slider's groove does.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include "mainwindow/MainWidget.h"
#include "recordingWithGaps.h"
#include "render/formatTimestamp.h"
#include "support/MainWidgetAccess.h"
#include "timeline/EventRateStrip.h"
#include "timeline/EventRateTimeline.h"

using namespace timeline_test;

namespace {

// For waits on other threads and on the event loop: long enough for a
// sanitizer build on a busy machine; the waits end as soon as what they wait
// for holds.
constexpr int kDeadlineMs = 60000;

// The strip's colours.
const QColor kBackground(0xEB, 0xEB, 0xEB);
const QColor kPending(0xF7, 0xF7, 0xF7);
const QColor kBar(0x3B, 0x80, 0xA1);
const QColor kMarker(0x00, 0x4B, 0x6A);

// 100 bins of a millisecond from t = 1000: 5 events in each of bins 0-9
// (5,000 ev/s), none in 10-19, 1000 in each of 20-29 (1,000,000 ev/s), 1 in
// each of 30-49 (1,000 ev/s); bins 50-99 are not counted yet.
EventRateBins knownBins()
{
    EventRateBins bins(1000, 100999, 100);
    for (size_t i = 0; i < 10; ++i) bins.add(i, 5);
    for (size_t i = 20; i < 30; ++i) bins.add(i, 1000);
    for (size_t i = 30; i < 50; ++i) bins.add(i, 1);
    bins.setFilled(50);
    return bins;
}

// Pixels of that colour in column x of the image.
int columnPixels(const QImage& image, int x, const QColor& colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

QString timeText(uint64_t us)
{
    return QString::fromStdString(formatTimestamp(us));
}

}  // namespace

class EventRateStripTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void hoverTextOfAColumn_data();
    void hoverTextOfAColumn();
    void columnsAndTimesMeetAtTheEnds();
    void drawsBarsGapsAndThePosition();
    void emptyStripAsksForNothing();

    void hoverInTheWindow();
    void clickSeeksLikeTheGroove();

private:
    // Writes `events` as `name`, opens it in `window` (shown at 1200 x 800)
    // and waits until its strip is counted; null when that fails.
    EventRateStrip* openCounted(MainWidget& window, const std::vector<orvane::Event2D>& events,
                                const char* name);

    QTemporaryDir workDir;
};

EventRateStrip* EventRateStripTest::openCounted(MainWidget& window,
                                                const std::vector<orvane::Event2D>& events, const char* name)
{
    const QString path = workDir.filePath(name);
    window.resize(1200, 800);
    window.show();
    auto* strip = window.findChild<EventRateStrip*>("strip_event_rate");
    if (!orvane::writeRawFile(path.toStdString(), events) || !QTest::qWaitForWindowExposed(&window) ||
        !strip || !window.openRecordingFile(path))
        return nullptr;
    // Long enough for the pass under a sanitizer on a busy machine; the wait
    // ends as soon as the strip is counted.
    return QTest::qWaitFor([&] { return strip->bins().isComplete(); }, 60000) ? strip : nullptr;
}

void EventRateStripTest::initTestCase()
{
    // The passes here keep their priority: at the weakest one a machine busy
    // with other programs leaves them next to no processor time.
    qputenv("ORVANE_KEEP_THREAD_PRIORITY", "1");
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
}

void EventRateStripTest::hoverTextOfAColumn_data()
{
    // A strip of 101 columns from 1000 to 100999 us: column x starts at
    // 1000 + round(999.99 x).
    QTest::addColumn<int>("x");
    QTest::addColumn<QString>("text");
    QTest::newRow("first column") << 0 << "00:00:001000\n5,000 ev/s";
    QTest::newRow("quiet") << 5 << "00:00:006000\n5,000 ev/s";
    QTest::newRow("gap") << 15 << "00:00:016000\n0 ev/s";
    QTest::newRow("burst") << 25 << "00:00:026000\n1,000,000 ev/s";
    QTest::newRow("last counted") << 49 << "00:00:050000\n1,000 ev/s";
    QTest::newRow("not counted yet") << 60 << "00:00:060999\ncounting events...";
    QTest::newRow("last column") << 100 << "00:00:100999\ncounting events...";
    QTest::newRow("left of the track") << -1 << "";
    QTest::newRow("right of the track") << 101 << "";
}

void EventRateStripTest::hoverTextOfAColumn()
{
    QFETCH(int, x);
    QFETCH(QString, text);
    EventRateStrip strip;
    strip.resize(101, 22);
    strip.setBins(knownBins());
    QCOMPARE(strip.textAt(x), text);
}

void EventRateStripTest::columnsAndTimesMeetAtTheEnds()
{
    EventRateStrip strip;
    strip.resize(101, 22);
    strip.setBins(knownBins());
    QCOMPARE(strip.trackLeft(), 0);
    QCOMPARE(strip.trackRight(), 100);
    QCOMPARE(strip.timeAt(0), uint64_t(1000));
    QCOMPARE(strip.timeAt(100), uint64_t(100999));
    QCOMPARE(strip.timeAt(50), uint64_t(51000));
    const struct {
        uint64_t t;
        int x;
    } cases[] = {{0, 0}, {1000, 0}, {1499, 0}, {1500, 1}, {51000, 50}, {100999, 100}, {200000, 100}};
    for (const auto& c : cases) QCOMPARE(strip.columnOf(c.t), c.x);
    // Times of the columns round-trip.
    for (int x = 0; x <= 100; ++x) QCOMPARE(strip.columnOf(strip.timeAt(x)), x);
}

void EventRateStripTest::drawsBarsGapsAndThePosition()
{
    EventRateStrip strip;
    strip.resize(101, 22);
    strip.setBins(knownBins());
    strip.setPosition(81000);  // column 80
    const QImage image = strip.grab().toImage();

    const int quiet = columnPixels(image, 5, kBar);
    const int burst = columnPixels(image, 25, kBar);
    const int slow = columnPixels(image, 40, kBar);
    // Log heights: the burst is the tallest, a quiet part is well visible
    // beside it, a rate 1000 times lower than the burst still half as high.
    QCOMPARE(burst, 20);
    QVERIFY2(quiet > 10 && quiet < burst, qPrintable(QString::number(quiet)));
    QVERIFY2(slow >= 8 && slow < quiet, qPrintable(QString::number(slow)));
    // A gap has no bar, only the background.
    QCOMPARE(columnPixels(image, 15, kBar), 0);
    QCOMPARE(columnPixels(image, 15, kBackground), 22);
    // Columns not counted yet are blank in their own shade.
    QCOMPARE(columnPixels(image, 60, kPending), 22);
    // The position mark.
    QCOMPARE(columnPixels(image, 80, kMarker), 22);
    QCOMPARE(columnPixels(image, 70, kMarker), 0);
}

void EventRateStripTest::emptyStripAsksForNothing()
{
    EventRateStrip strip;
    strip.resize(101, 22);
    QSignalSpy seeks(&strip, &EventRateStrip::seekRequested);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(50, 10));
    QCOMPARE(seeks.count(), 0);
    QCOMPARE(strip.textAt(50), QString());
    // Clearing the bins of a strip that had some.
    strip.setBins(knownBins());
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(50, 10));
    QCOMPARE(seeks.count(), 1);
    QCOMPARE(seeks.at(0).at(0).value<quint64>(), quint64(51000));
    strip.setBins(EventRateBins());
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(50, 10));
    QCOMPARE(seeks.count(), 1);
}

void EventRateStripTest::hoverInTheWindow()
{
    MainWidget window;
    auto* strip = openCounted(window, burstsAndGapEvents(), "hover.raw");
    QVERIFY(strip);

    // The strip lies along the slider's groove, under it.
    auto* slider = window.findChild<QSlider*>("slider_time");
    const QPoint sliderLeft = slider->mapToGlobal(QPoint(0, 0));
    const QPoint stripLeft = strip->mapToGlobal(QPoint(0, 0));
    QCOMPARE(stripLeft.x(), sliderLeft.x());
    QCOMPARE(strip->width(), slider->width());
    QVERIFY(stripLeft.y() >= sliderLeft.y() + slider->height());
    QVERIFY(strip->trackRight() - strip->trackLeft() > 400);

    const int gap = strip->columnOf(550000);
    QTest::mouseMove(strip, QPoint(gap, 10));
    QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), strip->textAt(gap), kDeadlineMs);
    QVERIFY(QToolTip::text().endsWith("\n0 ev/s"));
    const uint64_t gapTime = strip->timeAt(gap);
    QVERIFY(gapTime > 540000 && gapTime < 560000);
    QVERIFY(QToolTip::text().startsWith(timeText(gapTime)));

    const int burst = strip->columnOf(202000);
    QTest::mouseMove(strip, QPoint(burst, 10));
    QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), strip->textAt(burst), kDeadlineMs);
    // One event a microsecond in the burst: about a million a second.
    const QString rate = QToolTip::text().section('\n', 1).remove(',').remove(" ev/s");
    QVERIFY2(rate.toDouble() > 9e5 && rate.toDouble() <= 1e6, qPrintable(QToolTip::text()));
}

void EventRateStripTest::clickSeeksLikeTheGroove()
{
    const auto events = burstsAndGapEvents();
    MainWidget window;
    auto* strip = openCounted(window, events, "click.raw");
    QVERIFY(strip);
    auto* slider = window.findChild<QSlider*>("slider_time");
    auto* label = window.findChild<QLabel*>("label_time");
    // Stopped: the handle rests at the start, out of the way.
    window.findChild<QPushButton*>("pb_stop")->click();
    QCOMPARE(slider->value(), 0);

    const struct {
        const char* name;
        uint64_t time;
    } cases[] = {{"quiet", 100000}, {"gap", 550000}, {"busier", 800000}, {"end", events.back().timestamp}};
    for (const auto& c : cases) {
        const int x = strip->columnOf(c.time);
        // A click on the groove at that x first.
        window.findChild<QPushButton*>("pb_stop")->click();
        const QPoint onGroove = slider->mapFromGlobal(strip->mapToGlobal(QPoint(x, 0)));
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(onGroove.x(), slider->height() / 2));
        const int grooveValue = slider->value();
        const QString grooveText = label->text();
        QVERIFY2(grooveValue > 0, c.name);

        window.findChild<QPushButton*>("pb_stop")->click();
        QCOMPARE(slider->value(), 0);
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(x, 10));
        QCOMPARE(slider->value(), grooveValue);
        QCOMPARE(label->text(), grooveText);
        const uint64_t target = MainWidgetAccess::fromSlider(window, grooveValue);
        QCOMPARE(target, strip->timeAt(x));
        QCOMPARE(MainWidgetAccess::currentTimestamp(window), target);
        QVERIFY(label->text().startsWith(timeText(target) + "/"));
        // The mark follows the position.
        QCOMPARE(strip->position(), target);
    }
}

QTEST_MAIN(EventRateStripTest)
#include "tst_EventRateStrip.moc"
