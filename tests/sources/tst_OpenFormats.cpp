// Every recording format through File > "Open Recording" in the real main
// window: the recording plays, its event-rate strip fills with all of its
// events, and a file that no reader takes (or that its reader refuses) leaves
// the window empty with a notice saying why.
#include <QGraphicsView>
#include <QLabel>
#include <QtTest>

#include <numeric>

#include "display/CustomGraphicsView.h"
#include "display/ShowImageForm.h"
#include "formats/EventWriter.h"
#include "sources/RecordingSummary.h"
#include "support/AedatLegacyFiles.h"
#include "timeline/EventRateStrip.h"
#include "viewerFixture.h"

using Access = MainWidgetAccess;
using orvane::formats::OutputFormat;

Q_DECLARE_METATYPE(OutputFormat)

namespace {

constexpr int kDeadlineMs = 60000;

uint64_t countedEvents(const EventRateBins& bins)
{
    uint64_t total = 0;
    for (size_t i = 0; i < bins.binCount(); ++i) total += bins.count(i);
    return total;
}

}  // namespace

class OpenFormatsTest : public ViewerFixture {
    Q_OBJECT

public:
    OpenFormatsTest() : ViewerFixture({/*cameraSerial*/ nullptr, /*captureLog*/ true}) {}

private slots:
    void eachFormatPlays_data();
    void eachFormatPlays();
    void framesTakeTheRecordingsSize_data();
    void framesTakeTheRecordingsSize();
    void wallClockCountsFromTheFirstEvent();
    void legacyAedatPlays_data();
    void legacyAedatPlays();
    void refusedFileShowsWhy_data();
    void refusedFileShowsWhy();

private:
    void prepareFolder() override { qputenv("ORVANE_KEEP_THREAD_PRIORITY", "1"); }
};

void OpenFormatsTest::eachFormatPlays_data()
{
    QTest::addColumn<OutputFormat>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoding");
    QTest::newRow("raw EVT 3.0") << OutputFormat::RawEvt3 << "events.raw"
                                 << "EVT3";
    QTest::newRow("AEDAT 4") << OutputFormat::Aedat4 << "events.aedat4"
                             << "AEDAT4";
    QTest::newRow("DAT") << OutputFormat::Dat << "events.dat"
                         << "DAT";
    QTest::newRow("HDF5") << OutputFormat::Hdf5 << "events.h5"
                          << "HDF5";
    QTest::newRow("NumPy") << OutputFormat::Npy << "events.npy"
                           << "NPY";
    QTest::newRow("CSV") << OutputFormat::Csv << "events.csv"
                         << "CSV";
    // The content chooses the reader, not the name.
    QTest::newRow("AEDAT 4 named .raw") << OutputFormat::Aedat4 << "aedat.raw"
                                        << "AEDAT4";
}

void OpenFormatsTest::eachFormatPlays()
{
    QFETCH(OutputFormat, format);
    QFETCH(QString, name);
    QFETCH(QString, encoding);
    // 3 s of events, one every millisecond.
    const std::vector<orvane::Event2D> events = viewer::evenEvents(1000, 1000, 3000);
    const QString path = workDir.filePath(name);
    std::string error;
    QVERIFY2(orvane::formats::writeRecording(path.toStdString(), format, events, {}, &error), error.c_str());

    openRecording(path);
    QVERIFY(Access::hasFileReader(*window));
    QCOMPARE(Access::recordingPath(*window), QFileInfo(path).absoluteFilePath());
    QCOMPARE(QString::fromStdString(Access::fileReader(*window)->getFormat().encoding), encoding);
    QCOMPARE(Access::startTimestamp(*window), uint64_t(1000));
    QVERIFY(Access::playing(*window));
    QTRY_VERIFY_WITH_TIMEOUT(Access::currentTimestamp(*window) > 1000, kDeadlineMs);

    auto* strip = viewer::child<EventRateStrip>(*window, "strip_event_rate");
    QTRY_VERIFY_WITH_TIMEOUT(strip->bins().isComplete(), kDeadlineMs);
    QCOMPARE(countedEvents(strip->bins()), uint64_t(events.size()));
    QVERIFY(viewer::child<QLabel>(*window, "label_notice")->text().isEmpty());
}

void OpenFormatsTest::framesTakeTheRecordingsSize_data()
{
    QTest::addColumn<OutputFormat>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("geometry");  // written in the file
    QTest::addColumn<QSize>("frame");     // what the view shows
    QTest::newRow("AEDAT 4 346 x 260")
        << OutputFormat::Aedat4 << "small.aedat4" << QSize(346, 260) << QSize(346, 260);
    QTest::newRow("DAT 320 x 240") << OutputFormat::Dat << "small.dat" << QSize(320, 240) << QSize(320, 240);
    QTest::newRow("HDF5 640 x 480") << OutputFormat::Hdf5 << "vga.h5" << QSize(640, 480) << QSize(640, 480);
    QTest::newRow("raw EVT keeps 1280 x 720")
        << OutputFormat::RawEvt3 << "vga.raw" << QSize(640, 480) << QSize(1280, 720);
}

void OpenFormatsTest::framesTakeTheRecordingsSize()
{
    QFETCH(OutputFormat, format);
    QFETCH(QString, name);
    QFETCH(QSize, geometry);
    QFETCH(QSize, frame);
    // Events along the diagonal of the sensor for 2 s.
    std::vector<orvane::Event2D> events;
    for (int i = 0; i < 2000; ++i) {
        const int step = i % 100;
        events.emplace_back(uint16_t(step * (geometry.width() - 1) / 99),
                            uint16_t(step * (geometry.height() - 1) / 99), uint8_t(i % 2),
                            uint64_t(1000 + i * 1000));
    }
    orvane::formats::WriterOptions options;
    options.width = uint16_t(geometry.width());
    options.height = uint16_t(geometry.height());
    const QString path = workDir.filePath(name);
    std::string error;
    QVERIFY2(orvane::formats::writeRecording(path.toStdString(), format, events, options, &error),
             error.c_str());

    // A recording of the sensor's size first: the view changes size after it.
    openRecording(writeRecording("sensor.raw", 1000000));
    QTRY_COMPARE_WITH_TIMEOUT(viewer::shownFrame(*window).size(), QSize(1280, 720), kDeadlineMs);
    openRecording(path);
    QVERIFY(Access::hasFileReader(*window));
    QTRY_COMPARE_WITH_TIMEOUT(viewer::shownFrame(*window).size(), frame, kDeadlineMs);
    QTRY_VERIFY_WITH_TIMEOUT(viewer::countPixels(viewer::shownFrame(*window), viewer::kOn) +
                                     viewer::countPixels(viewer::shownFrame(*window), viewer::kOff) >
                                 0,
                             kDeadlineMs);

    // The view fits the image at its own aspect: the scene is the image, and
    // its shown width over height is the frame's.
    QGraphicsView* view = Access::imageView(*window)->graphicsView();
    QCOMPARE(view->sceneRect(), QRectF(QPointF(0, 0), QSizeF(frame)));
    const QRectF shown = view->mapFromScene(view->sceneRect()).boundingRect();
    QVERIFY2(qAbs(shown.width() / shown.height() - double(frame.width()) / frame.height()) < 0.02,
             qPrintable(QString("shown %1 x %2").arg(shown.width()).arg(shown.height())));
    // A new size is fitted anew: it fills the view in one direction
    // (fitInView keeps a margin of a few pixels).
    const QSize viewport = view->viewport()->size();
    if (frame != QSize(1280, 720))
        QVERIFY2(qAbs(shown.width() - viewport.width()) <= 6 || qAbs(shown.height() - viewport.height()) <= 6,
                 qPrintable(QString("shown %1 x %2 in %3 x %4")
                                .arg(shown.width())
                                .arg(shown.height())
                                .arg(viewport.width())
                                .arg(viewport.height())));
}

void OpenFormatsTest::wallClockCountsFromTheFirstEvent()
{
    // 2024-05-01 12:00:00.250000 UTC, microseconds since 1970, for 3 s.
    const uint64_t start = uint64_t(1714564800) * 1000000 + 250000;
    const std::vector<orvane::Event2D> events = viewer::evenEvents(start, 1000, 3000);
    const QString path = workDir.filePath("clock.aedat4");
    std::string error;
    QVERIFY2(orvane::formats::writeRecording(path.toStdString(), OutputFormat::Aedat4, events, {}, &error),
             error.c_str());

    openRecording(path);
    QVERIFY(Access::hasFileReader(*window));
    QCOMPARE(Access::startTimestamp(*window), start);
    // The time text counts from the first event, to the last one 2.999 s on.
    QTRY_VERIFY_WITH_TIMEOUT(viewer::timeText(*window).startsWith("00:0"), kDeadlineMs);
    QVERIFY2(viewer::timeText(*window).endsWith("/00:02:999000"), qPrintable(viewer::timeText(*window)));
    QTRY_VERIFY_WITH_TIMEOUT(!viewer::timeText(*window).startsWith("00:00:000000"), kDeadlineMs);
    // The seek bar spans the recording from 0.
    QCOMPARE(viewer::slider(*window)->minimum(), 0);
    QCOMPARE(viewer::slider(*window)->maximum(), 2999000);

    // The strip's times too.
    auto* strip = viewer::child<EventRateStrip>(*window, "strip_event_rate");
    QTRY_VERIFY_WITH_TIMEOUT(strip->bins().isComplete(), kDeadlineMs);
    QVERIFY2(strip->textAt(strip->trackLeft()).startsWith("00:00:000000\n"),
             qPrintable(strip->textAt(strip->trackLeft())));

    // The information gives the date of the start.
    const RecordingSummary summary = RecordingSummary::of(path.toStdString());
    bool dated = false;
    for (const auto& field : summary.fields())
        dated = dated || (field.first == "started" && field.second == "2024-05-01 12:00:00.250000 UTC");
    QVERIFY(dated);
}

// AEDAT 2 and AEDAT 3.1 files of a DAVIS346 (built byte by byte): they play
// at the chip's size, with every event counted by the strip and y flipped
// from the bottom where the format counts from there.
void OpenFormatsTest::legacyAedatPlays_data()
{
    using namespace aedat_legacy_test;
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("topRow");  // the row the events at stored y 0 are drawn on
    // 2 s of events on stored row 0, one every millisecond.
    std::vector<Word> words, events;
    for (uint32_t i = 0; i < 2000; ++i) {
        words.push_back({davis(i % 346, 0, i % 2), 1000 + i * 1000});
        events.push_back({polarity(i % 346, 0, i % 2), 1000 + i * 1000});
    }
    const std::string two = aedat2("# AEChip: eu.seebetter.ini.chips.davis.DAVIS346B\r\n", words);
    Aedat3 three("#!AER-DAT3.1\r\n#Format: RAW\r\n#Source 1: DAVIS346B\r\n#!END-HEADER\r\n");
    for (size_t from = 0; from < events.size(); from += 500)
        three.packet(1, 1, 0,
                     std::vector<Word>(events.begin() + long(from), events.begin() + long(from + 500)));
    QTest::newRow("AEDAT 2") << QByteArray(two.data(), int(two.size())) << "AEDAT2" << 259;
    QTest::newRow("AEDAT 3.1") << QByteArray(three.bytes.data(), int(three.bytes.size())) << "AEDAT3" << 0;
}

void OpenFormatsTest::legacyAedatPlays()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, encoding);
    QFETCH(int, topRow);
    QFile file(workDir.filePath("davis.aedat"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    openRecording(file.fileName());
    QVERIFY(Access::hasFileReader(*window));
    QCOMPARE(QString::fromStdString(Access::fileReader(*window)->getFormat().encoding), encoding);
    QCOMPARE(Access::startTimestamp(*window), uint64_t(1000));
    QTRY_COMPARE_WITH_TIMEOUT(viewer::shownFrame(*window).size(), QSize(346, 260), kDeadlineMs);
    // The events are drawn on their row only.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage frame = viewer::shownFrame(*window);
            const QImage row = frame.copy(0, topRow, frame.width(), 1);
            const int onRow = viewer::countPixels(row, viewer::kOn) + viewer::countPixels(row, viewer::kOff);
            const int all =
                viewer::countPixels(frame, viewer::kOn) + viewer::countPixels(frame, viewer::kOff);
            return onRow > 0 && onRow == all;
        }(),
        kDeadlineMs);
    auto* strip = viewer::child<EventRateStrip>(*window, "strip_event_rate");
    QTRY_VERIFY_WITH_TIMEOUT(strip->bins().isComplete(), kDeadlineMs);
    QCOMPARE(countedEvents(strip->bins()), uint64_t(2000));
    QVERIFY(viewer::child<QLabel>(*window, "label_notice")->text().isEmpty());
}

void OpenFormatsTest::refusedFileShowsWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("notice");
    QTest::newRow("no known format") << "notes.txt" << QByteArray("these are notes, not events\n")
                                     << "Cannot open notes.txt: not a raw event recording";
    QTest::newRow("AEDAT 4 header only")
        << "cut.aedat4" << QByteArray("#!AER-DAT4.0\r\n") << "Cannot open cut.aedat4: AEDAT 4: ";
    QTest::newRow("AEDAT 3.1 without the end of its header")
        << "old.aedat" << QByteArray("#!AER-DAT3.1\r\n#Format: RAW\r\n")
        << "Cannot open old.aedat: AEDAT 3: the AEDAT 3.1 header has no \"#!END-HEADER\" line";
}

void OpenFormatsTest::refusedFileShowsWhy()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, notice);
    QFile file(workDir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    openRecording(file.fileName());
    QVERIFY(!Access::hasFileReader(*window));
    QCOMPARE(Access::sourceMode(*window), 0);
    auto* label = viewer::child<QLabel>(*window, "label_notice");
    QVERIFY2(label->text().startsWith(notice), qPrintable(label->text()));
}

QTEST_MAIN(OpenFormatsTest)
#include "tst_OpenFormats.moc"
