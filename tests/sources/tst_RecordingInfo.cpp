// File > "Recording information": the figures of a recording (the ones
// orvane-raw info prints), taken on a worker thread by a reader of their own,
// the camera description for a live camera, and the copy to the clipboard.
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <orvane/virtual_camera.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "dialogs/RecordingInfoDialog.h"
#include "formats/EventWriter.h"
#include "sources/RecordingSummary.h"
#include "support/Aedat4Builder.h"
#include "timeline/EventRateStrip.h"
#include "viewerFixture.h"

using Access = MainWidgetAccess;

Q_DECLARE_METATYPE(orvane::formats::OutputFormat)
namespace vc = orvane::virtual_camera;

namespace {

const char* const kSerial = "ORVINF01";
// For waits on the worker and on playback: long enough for a sanitizer build
// on a busy machine; the waits end as soon as what they wait for holds.
constexpr int kDeadlineMs = 60000;

// 100 events a millisecond apart from 1 ms, and a burst of 50 in the second
// window of one frame period: 83 events there.
std::vector<orvane::Event2D> burstEvents()
{
    auto events = viewer::evenEvents(1000, 1000, 100);
    for (int i = 0; i < 50; ++i) {
        events.emplace_back(uint16_t(300 + i), uint16_t(40), uint8_t(1), uint64_t(60000 + i));
    }
    std::stable_sort(events.begin(), events.end(), [](const orvane::Event2D& a, const orvane::Event2D& b) {
        return a.timestamp < b.timestamp;
    });
    return events;
}

std::string field(const RecordingSummary& s, const std::string& label)
{
    for (const auto& f : s.fields()) {
        if (f.first == label) {
            return f.second;
        }
    }
    return "(none)";
}

// Events all along one edge of a 346 x 260 sensor, the whole edge in every
// 10 ms, for half a second from `start`: the top row, or the left column.
std::vector<orvane::Event2D> edgeEvents(bool top, uint64_t start)
{
    const int length = top ? 346 : 260;
    std::vector<orvane::Event2D> events;
    for (uint64_t t = 0; t < 500000; t += 10000) {
        for (int i = 0; i < length; ++i) {
            events.emplace_back(uint16_t(top ? i : 0), uint16_t(top ? 0 : i), uint8_t(i % 2),
                                start + t + uint64_t(i) * 10000 / uint64_t(length));
        }
    }
    return events;
}

// Whether the frame shows events along its top row (past the corner) and
// its left column: pixels that differ from the background.
std::pair<bool, bool> edgesShown(const QImage& frame)
{
    if (frame.isNull()) return {false, false};
    const QRgb background = frame.pixel(frame.width() / 2, frame.height() / 2);
    bool top = false;
    bool left = false;
    for (int x = 1; x < frame.width(); ++x) top = top || frame.pixel(x, 0) != background;
    for (int y = 1; y < frame.height(); ++y) left = left || frame.pixel(0, y) != background;
    return {top, left};
}

RecordingInfoDialog* openDialog(MainWidget& w)
{
    // The offscreen platform gives the activation back to no window when the
    // busy indicator closes; a window manager gives it back to the window.
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w)) {
        return nullptr;
    }
    QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
    const auto dialogs = w.findChildren<RecordingInfoDialog*>();
    return dialogs.size() == 1 ? dialogs.first() : nullptr;
}

}  // namespace

class RecordingInfoTest : public ViewerFixture {
    Q_OBJECT

public:
    RecordingInfoTest() : ViewerFixture({/*cameraSerial*/ kSerial, /*captureLog*/ false, /*waitActive*/ true})
    {
    }

private slots:
    void summaryFigures_data();
    void summaryFigures();
    void notARecording();
    void formatDetails_data();
    void formatDetails();
    void dialogMatchesTheTool_data();
    void dialogMatchesTheTool();
    void copyToClipboard();
    void liveCameraShowsItsDescription();
    void nothingOpen();
    void playbackGoesOnAndClosingStopsThePass();
    void chooseAnotherEventStream();
};

void RecordingInfoTest::summaryFigures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("geometry");
    QTest::newRow("EVT 3.0") << "burst3.raw" << int(orvane::RawEncoding::Evt3) << 1280 << "1280x720";
    QTest::newRow("EVT 2.0") << "burst2.raw" << int(orvane::RawEncoding::Evt2) << 1280 << "1280x720";
    QTest::newRow("no geometry in the header") << "nogeometry.raw" << int(orvane::RawEncoding::Evt3) << 0
                                               << "not in the header; the events reach x 349, y 40";
}

void RecordingInfoTest::summaryFigures()
{
    QFETCH(QString, name);
    QFETCH(int, encoding);
    QFETCH(int, width);
    QFETCH(QString, geometry);
    const QString path = writeRecording(name, burstEvents(), orvane::RawEncoding(encoding), uint16_t(width),
                                        uint16_t(width == 0 ? 0 : 720));
    const RecordingSummary s = RecordingSummary::of(QFile::encodeName(path).toStdString());
    QVERIFY(s.readable);
    QVERIFY(s.complete);
    QCOMPARE(s.eventCount, uint64_t(150));
    QCOMPARE(s.decoded, uint64_t(150));
    QCOMPARE(s.first, uint64_t(1000));
    QCOMPARE(s.last, uint64_t(100000));
    QCOMPARE(s.duration(), uint64_t(99000));
    QCOMPARE(field(s, "mean rate"), std::string("1515 ev/s"));  // 150 / 0.099 s
    QCOMPARE(s.peakCount, uint64_t(83));                        // [34333, 67666): 33 + 50
    QCOMPARE(field(s, "peak rate"), std::string("2490 ev/s (83 events in one 33333 us window)"));
    QCOMPARE(QString::fromStdString(field(s, "geometry")), geometry);
    QVERIFY(s.dataSize > 0);
    QVERIFY(!s.header.empty());
}

void RecordingInfoTest::notARecording()
{
    QFile notes(workDir.filePath("notes.raw"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("notes\n");
    notes.close();
    const RecordingSummary s = RecordingSummary::of(QFile::encodeName(notes.fileName()).toStdString());
    QVERIFY(!s.readable);
    QCOMPARE(field(s, "error"), std::string("not a raw event file (or cannot be read)"));
}

void RecordingInfoTest::formatDetails_data()
{
    using orvane::formats::OutputFormat;
    QTest::addColumn<OutputFormat>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("compression");                            // AEDAT 4 packets (Aedat4Compression)
    QTest::addColumn<uint64_t>("start");                             // the first event's time
    QTest::addColumn<QStringList>("lines");                          // shown in the dialog, among others
    const uint64_t clock = uint64_t(1714564800) * 1000000 + 250000;  // 2024-05-01 12:00:00.25 UTC
    QTest::newRow("AEDAT 4, Zstd, wall clock")
        << OutputFormat::Aedat4 << "clock.aedat4" << int(orvane::formats::Aedat4Compression::Zstd) << clock
        << QStringList{"encoding:    AEDAT4",
                       "geometry:    100x80",
                       "header:      compression = Zstd",
                       "header:      streams = 0 EVTS",
                       "header:      time unit = us since 1970",
                       "started:     2024-05-01 12:00:00.250000 UTC",
                       "events:      100"};
    // Three of the events lie outside the stated 100 x 80: left out, counted.
    QTest::newRow("DAT, events outside its size")
        << OutputFormat::Dat << "clipped.dat" << 0 << uint64_t(5000)
        << QStringList{"encoding:    DAT (64-bit words)", "geometry:    100x80",
                       "header:      clipped events = 3", "events:      97"};
    QTest::newRow("NumPy, times from zero")
        << OutputFormat::Npy << "events.npy" << 0 << uint64_t(5000)
        << QStringList{"encoding:    NPY (128-bit words)", "first:       5000 us", "events:      100"};
}

void RecordingInfoTest::formatDetails()
{
    QFETCH(orvane::formats::OutputFormat, format);
    QFETCH(QString, name);
    QFETCH(int, compression);
    QFETCH(uint64_t, start);
    QFETCH(QStringList, lines);
    std::vector<orvane::Event2D> events;
    for (int i = 0; i < 100; ++i) {
        // Events 10, 20 and 30 at x 100 to 102, past the right edge.
        const uint16_t x = i % 10 == 0 && i > 0 && i <= 30 ? uint16_t(99 + i / 10) : uint16_t(i % 90);
        events.emplace_back(x, uint16_t(i % 80), uint8_t(i % 2), start + uint64_t(i) * 1000);
    }
    if (format != orvane::formats::OutputFormat::Dat) {
        for (auto& e : events) e.x = std::min<uint16_t>(e.x, 99);
    }
    orvane::formats::WriterOptions options;
    options.width = 100;
    options.height = 80;
    options.compression = orvane::formats::Aedat4Compression(compression);
    const QString path = workDir.filePath(name);
    std::string error;
    QVERIFY2(orvane::formats::writeRecording(path.toStdString(), format, events, options, &error),
             error.c_str());

    QVERIFY(window->openRecordingFile(path));
    RecordingInfoDialog* dialog = openDialog(*window);
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isComplete(), kDeadlineMs);
    const QStringList shown = dialog->text().split('\n');
    for (const QString& line : lines)
        QVERIFY2(shown.contains(line), qPrintable(line + " in:\n" + dialog->text()));
}

void RecordingInfoTest::dialogMatchesTheTool_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("events");
    QTest::newRow("burst") << "toolburst.raw" << -1;
    QTest::newRow("shorter than a window") << "short.raw" << 10;
    QTest::newRow("two seconds") << "long.raw" << 2000;
}

void RecordingInfoTest::dialogMatchesTheTool()
{
#ifndef ORVANE_RAW_TOOL
    QSKIP("orvane-raw is not built");
#else
    QFETCH(QString, name);
    QFETCH(int, events);
    const QString path =
        writeRecording(name, events < 0 ? burstEvents() : viewer::evenEvents(5000, 1000, events));
    QVERIFY(window->openRecordingFile(path));
    RecordingInfoDialog* dialog = openDialog(*window);
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isComplete(), kDeadlineMs);

    QProcess tool;
    tool.start(ORVANE_RAW_TOOL, {"info", path});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    QStringList expected =
        QString::fromLocal8Bit(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QVERIFY(expected.size() > 5);
    QCOMPARE(expected.takeFirst(), "file:        " + path);

    QStringList shown = dialog->text().split('\n');
    QCOMPARE(shown.takeFirst(), "file:        " + name);
    QCOMPARE(shown.takeFirst(), "folder:      " + QDir::toNativeSeparators(workDir.path()));
    QVERIFY(shown.takeFirst().startsWith(QString("size:        %1 bytes (").arg(QFileInfo(path).size())));
    QCOMPARE(shown, expected);
#endif
}

void RecordingInfoTest::copyToClipboard()
{
    QVERIFY(window->openRecordingFile(writeRecording("copy.raw", burstEvents())));
    RecordingInfoDialog* dialog = openDialog(*window);
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isComplete(), kDeadlineMs);
    QApplication::clipboard()->setText("before");
    dialog->findChild<QPushButton*>("pb_copy")->click();
    const QString copied = QApplication::clipboard()->text();
    QCOMPARE(copied, dialog->text() + "\n");
    QVERIFY(copied.contains("events:      150\n"));
    QVERIFY(copied.contains("peak rate:   2490 ev/s"));
}

void RecordingInfoTest::liveCameraShowsItsDescription()
{
    auto rows = viewer::answerCamerasList(0);
    QVERIFY(viewer::trigger(*window, "pb_menu_device", "Open Camera"));
    QCOMPARE(Access::sourceMode(*window), 1);
    QVERIFY(viewer::trigger(*window, "pb_menu_file", "Recording information"));
    auto* dialog = window->findChild<RecordingInfoDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QString("Camera information"));
    const QStringList lines = dialog->text().split('\n');
    QCOMPARE(lines.value(0), QString("camera:      ") + kSerial);
    QVERIFY(lines.contains("connection:  virtual"));
    QVERIFY(lines.filter(QRegularExpression("^geometry:    \\d+x\\d+$")).size() == 1);
    QVERIFY(Access::playing(*window));  // not modal, the stream goes on
}

void RecordingInfoTest::nothingOpen()
{
    RecordingInfoDialog* dialog = openDialog(*window);
    QVERIFY(dialog);
    QCOMPARE(dialog->text(), QString("No recording or camera is open."));
    QVERIFY(!dialog->isModal());
    dialog->findChild<QPushButton*>("pb_close")->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->findChildren<RecordingInfoDialog*>().isEmpty(), kDeadlineMs);
}

void RecordingInfoTest::playbackGoesOnAndClosingStopsThePass()
{
    // Long enough that the pass takes a while: 60 s at 50 kev/s.
    const QString path = writeRecording("big.raw", viewer::evenEvents(0, 20, 3000000));
    QVERIFY(window->openRecordingFile(path));
    // The pass is held before it starts until it is cancelled, so the dialog
    // closes while the pass runs, however quick the machine.
    struct Gate {
        QSemaphore held;
        QSemaphore cancelled;
    };
    const auto gate = std::make_shared<Gate>();
    RecordingInfoDialog::setPassGateForTests([gate](const std::atomic<bool>& cancelled) {
        gate->held.release();
        const QDeadlineTimer deadline(kDeadlineMs);
        while (!cancelled && !deadline.hasExpired()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (cancelled) {
            gate->cancelled.release();
        }
    });
    RecordingInfoDialog* dialog = openDialog(*window);
    RecordingInfoDialog::setPassGateForTests({});
    QVERIFY(dialog);
    // The name and size show before the pass has ended.
    QVERIFY(dialog->text().startsWith("file:        big.raw\n"));
    QVERIFY(dialog->text().contains("Reading the recording ..."));
    QSignalSpy completed(dialog, &RecordingInfoDialog::completed);
    const uint64_t before = Access::currentTimestamp(*window);
    QTRY_VERIFY_WITH_TIMEOUT(Access::currentTimestamp(*window) > before + 200000,
                             kDeadlineMs);  // playback moves on meanwhile
    QVERIFY(Access::playing(*window));
    QVERIFY(gate->held.tryAcquire(1, kDeadlineMs));
    QVERIFY(!dialog->isComplete());
    // Closing during the pass cancels it; nothing arrives afterwards.
    dialog->close();
    QVERIFY(gate->cancelled.tryAcquire(1, kDeadlineMs));
    QTRY_VERIFY_WITH_TIMEOUT(window->findChildren<RecordingInfoDialog*>().isEmpty(), kDeadlineMs);
    QCOMPARE(completed.count(), 0);
}

// An AEDAT 4 file with two event streams (ids 1 and 2, an IMU stream
// between them) opens on the first; the dialog lists both, and choosing the
// second reopens the recording on it: the reader, the frames shown, the
// figures and every later reader (Learn, exports, the timeline) read it.
void RecordingInfoTest::chooseAnotherEventStream()
{
    using namespace aedat4_test;
    const uint64_t clock = uint64_t(1714564800) * 1000000;
    const std::vector<orvane::Event2D> first = edgeEvents(true, clock);
    const std::vector<orvane::Event2D> second = edgeEvents(false, clock + 1000);
    Aedat4Builder b(orvane::formats::Aedat4Compression::Lz4,
                    streamsXml(streamNode(1, "EVTS", 346, 260) + streamNode(3, "IMUS", 0, 0) +
                               streamNode(2, "EVTS", 346, 260)));
    for (size_t from = 0; from < first.size(); from += 3460) {
        b.events(1, {first.begin() + long(from), first.begin() + long(std::min(from + 3460, first.size()))});
        b.other(3, "IMU samples");
        b.events(2, {second.begin() + long(from * 260 / 346),
                     second.begin() + long(std::min((from + 3460) * 260 / 346, second.size()))});
    }
    const QString path = workDir.filePath("two streams.aedat4");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const std::string bytes = b.file(true);
        QCOMPARE(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    }

    QVERIFY(window->openRecordingFile(path));
    QTRY_VERIFY_WITH_TIMEOUT(edgesShown(viewer::shownFrame(*window)) == std::make_pair(true, false),
                             kDeadlineMs);
    RecordingInfoDialog* dialog = openDialog(*window);
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isComplete(), kDeadlineMs);
    auto* list = dialog->findChild<QComboBox*>("cb_stream");
    QVERIFY(list);
    QVERIFY(list->isVisibleTo(dialog));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentText(), QString("stream 1"));
    QVERIFY2(dialog->text().contains("header:      stream = 1\n"), qPrintable(dialog->text()));
    QVERIFY(dialog->text().contains("events:      " + QString::number(first.size()) + "\n"));

    // The user picks the second stream with the keyboard.
    QSignalSpy chosen(dialog, &RecordingInfoDialog::streamChosen);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toInt(), 2);
    QCOMPARE(Access::playback(*window).openOptions().aedat4Stream, 2);
    QCOMPARE(Access::recordingPath(*window), QFileInfo(path).absoluteFilePath());
    QCOMPARE(Access::startTimestamp(*window), second.front().timestamp);

    // The dialog shows the second stream's figures.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isComplete(), kDeadlineMs);
    QVERIFY2(dialog->text().contains("header:      stream = 2\n"), qPrintable(dialog->text()));
    QVERIFY(dialog->text().contains("events:      " + QString::number(second.size()) + "\n"));
    QCOMPARE(list->currentText(), QString("stream 2"));

    // The frames shown are the second stream's: its left column, not the
    // first stream's top row.
    QTRY_VERIFY_WITH_TIMEOUT(edgesShown(viewer::shownFrame(*window)) == std::make_pair(false, true),
                             kDeadlineMs);

    // The event-rate strip counts the second stream's events.
    auto* strip = viewer::child<EventRateStrip>(*window, "strip_event_rate");
    QTRY_VERIFY_WITH_TIMEOUT(strip->bins().isComplete(), kDeadlineMs);
    uint64_t counted = 0;
    for (size_t i = 0; i < strip->bins().binCount(); ++i) counted += strip->bins().count(i);
    QCOMPARE(counted, uint64_t(second.size()));

    // The playback's reader reads the second stream. The seek waits for the
    // frames being decoded ahead, so that the reader is the test's alone.
    Access::playback(*window).pause();
    QVERIFY(Access::playback(*window).seek(second.front().timestamp, PlaybackController::SeekKind::Jump));
    {
        std::lock_guard<std::mutex> lock(Access::playback(*window).lock());
        orvane::DvsFileReader* reader = Access::fileReader(*window);
        QVERIFY(reader);
        QVERIFY(reader->seekTime(second.front().timestamp));
        std::vector<orvane::Event2D> read;
        while (auto slice = reader->readNextSlice(100000))
            read.insert(read.end(), slice->begin(), slice->end());
        QCOMPARE(read.size(), second.size());
        QVERIFY(std::equal(
            read.begin(), read.end(), second.begin(), [](const orvane::Event2D& a, const orvane::Event2D& b) {
                return a.x == b.x && a.y == b.y && a.polarity == b.polarity && a.timestamp == b.timestamp;
            }));
    }
}

QTEST_MAIN(RecordingInfoTest)
#include "tst_RecordingInfo.moc"
