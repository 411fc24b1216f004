// Live camera and recording in the real main window, with the driver's
// scriptable virtual cameras: Device > "Open Camera", the camera list, the
// live stream, the record button and its save dialog.
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <orvane/virtual_camera.h>

#include "render/formatTimestamp.h"
#include "viewerFixture.h"

using viewer::button;
using Access = MainWidgetAccess;
namespace vc = orvane::virtual_camera;

namespace {

// For waits on other threads and on the event loop: long enough for a
// sanitizer build on a busy machine; the waits end as soon as what they wait
// for holds.
constexpr int kDeadlineMs = 60000;

// Serial of the scripted camera the fixture connects for every test; it is the first row of the
// camera list, ahead of any camera a test adds with addScripted.
const char* const kSerial = "ORVLIV01";

// Every event of the recording at path, in file order.
std::vector<orvane::Event2D> readAll(const QString& path)
{
    // Starts empty and is returned as is when no reader can be created, so a missing or unreadable
    // recording compares unequal to any non-empty run.
    std::vector<orvane::Event2D> events;
    auto reader = orvane::DvsFileReader::createFileReader(path.toLocal8Bit().toStdString());
    if (!reader) {
        return events;
    }
    reader->loadFile();
    // Reads 4096 events at a time until the reader returns nothing or an empty chunk; stopping on
    // an empty chunk as well keeps the loop from spinning on a reader that has reached the end.
    while (auto chunk = reader->readNextEvents(4096)) {
        if (chunk->empty()) {
            break;
        }
        events.insert(events.end(), chunk->begin(), chunk->end());
    }
    return events;
}

// Order, coordinates and timestamps must match exactly, but polarity is compared only as zero or
// non-zero, so 1 and 2 count as the same ON event.
bool sameEvents(const std::vector<orvane::Event2D>& a, const std::vector<orvane::Event2D>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Any differing field ends the comparison at once; the sizes were already checked, so
        // indexing b by i stays in range.
        if (a[i].x != b[i].x || a[i].y != b[i].y || (a[i].polarity != 0) != (b[i].polarity != 0) ||
            a[i].timestamp != b[i].timestamp) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Built with the scripted camera and a captured log, so the tests can pick a camera from the list
// and check the log's lines.
class LiveCameraTest : public ViewerFixture {
    Q_OBJECT

public:
    LiveCameraTest() : ViewerFixture({/*cameraSerial*/ kSerial, /*captureLog*/ true}) {}

private slots:
    void openedCameraStreamsFrames();
    void startStopStartGetsNewCallbackId();
    void emptyRunChangesNothing();
    void recordCancelRecordAgain();
    void recordWithoutCamera();
    void recordStartStop();
    void recordingNames_data();
    void recordingNames();
    void recordedFilePlaysBackEveryEvent();
    void demoCameraRecordingPlaysBack();
    void failedOpen();
    void failedOpenAfterSuccessfulOne();
    void noCameraConnected();
    void unpluggedWhileStreaming();
    void unpluggedWhileRecording();

private:
    // Recordings are saved into the scratch folder.
    void prepareWindow(MainWidget& w) override { Access::settings(w)->outputRawFilePath = workDir.path(); }
    void openCamera(int row, QStringList* rows = nullptr);
};

// The answer for the camera list is registered before the menu is triggered, because the list is
// modal and would block the trigger; the rows the answerer saw are copied out only when the caller
// asks for them.
void LiveCameraTest::openCamera(int row, QStringList* rows)
{
    auto seenRows = viewer::answerCamerasList(row);
    QVERIFY(viewer::trigger(*window, "pb_menu_device", "Open Camera"));
    if (rows != nullptr) {
        *rows = *seenRows;
    }
}

void LiveCameraTest::openedCameraStreamsFrames()
{
    // A second camera makes the list two rows long, and row 1 selects the added one, not the
    // fixture's.
    QVERIFY(vc::addScripted("ORVLIV02"));
    QStringList rows;
    openCamera(1, &rows);
    QCOMPARE(rows, (QStringList{kSerial, "ORVLIV02"}));
    QVERIFY(log->contains("Search cameras ..."));
    QVERIFY(log->contains("Search end ... find: 2"));
    QVERIFY(log->contains("Select camera: ORVLIV02"));
    QVERIFY(log->contains("start camera."));

    QVERIFY(button(*window, "pb_play")->isChecked());
    // Across these tests, source mode 1 follows opening a camera, 2 follows opening a recording,
    // and 0 is seen when no camera was opened.
    QCOMPARE(Access::sourceMode(*window), 1);
    QTimer* timer = Access::frameTimer(*window);
    QVERIFY(timer->isActive());
    // Live frames are drawn every 33 ms, about 30 per second.
    QCOMPARE(timer->interval(), 33);
    for (const char* name : {"pb_prv", "pb_next", "pb_stop", "pb_loop"}) {
        QVERIFY(!button(*window, name)->isEnabled());
    }
    QVERIFY(!viewer::slider(*window)->isEnabled());
    QCOMPARE(viewer::timeText(*window), QString("--/--"));
    // The caption shows the serial.
    QCOMPARE(viewer::child<QLabel>(*window, "label_show_camera_info")->text(), QString("ORVLIV02"));
    QVERIFY(viewer::child<QWidget>(*window, "frame_show_play_info")->isVisible());

    // Frames keep coming on the timer.
    QSignalSpy ticks(timer, &QTimer::timeout);
    // Five timeouts show the timer keeps firing after opening, not just once.
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 5, kDeadlineMs);

    // A run reaches the next frame and the time caption.
    viewer::LivePixelWatch on1(*window, 100, 100, viewer::kOn);
    viewer::LivePixelWatch off(*window, 200, 200, viewer::kOff);
    viewer::LivePixelWatch on2(*window, 300, 300, viewer::kOn);
    // Three events at different pixels and polarities; the time caption should end at the last
    // one's timestamp, 7123.
    std::vector<orvane::Event2D> run{{100, 100, 1, 5000}, {200, 200, 0, 6000}, {300, 300, 1, 7123}};
    QVERIFY(vc::pushRun("ORVLIV02", run));
    // Waiting until the camera has delivered the run makes the pixel watches below depend only on
    // drawing, not on delivery.
    QVERIFY(vc::waitUntilDelivered("ORVLIV02"));
    QTRY_VERIFY_WITH_TIMEOUT(on1.seen && off.seen && on2.seen, kDeadlineMs);
    QTRY_COMPARE_WITH_TIMEOUT(viewer::child<QLabel>(*window, "label_show_timestamp_info")->text(),
                              QString::fromStdString(formatTimestamp(7123)), kDeadlineMs);

    // With no events the frames are plain background; the caption keeps its time.
    QTRY_COMPARE_WITH_TIMEOUT(viewer::countPixels(viewer::shownFrame(*window), viewer::kBackground),
                              1280 * 720, kDeadlineMs);
    // Checked only after a frame turned all background, so the caption kept 7123 through the empty
    // frames.
    QCOMPARE(viewer::child<QLabel>(*window, "label_show_timestamp_info")->text(),
             QString::fromStdString(formatTimestamp(7123)));
}

void LiveCameraTest::startStopStartGetsNewCallbackId()
{
    openCamera(0);
    QVERIFY(Access::playing(*window));
    // Kept to compare with the registration made by the second start.
    const uint32_t firstId = Access::callbackId(*window);

    button(*window, "pb_play")->click();
    QVERIFY(log->contains("stop camera."));
    QVERIFY(!button(*window, "pb_play")->isChecked());
    QVERIFY(!Access::playing(*window));
    QVERIFY(!Access::frameTimer(*window)->isActive());
    QVERIFY(Access::hasCamera(*window));

    // With the camera still open, a second click on play starts it again; the log then holds two
    // start lines.
    button(*window, "pb_play")->click();
    QCOMPARE(log->count("start camera."), 2);
    QVERIFY(button(*window, "pb_play")->isChecked());
    QVERIFY(Access::frameTimer(*window)->isActive());
    const uint32_t secondId = Access::callbackId(*window);
    // A fresh callback id shows the second start registered anew rather than reusing the first
    // registration.
    QVERIFY(secondId != firstId);

    // Only the new registration draws.
    viewer::LivePixelWatch drawn(*window, 640, 360, viewer::kOn);
    std::vector<orvane::Event2D> run{{640, 360, 1, 42}};
    QVERIFY(vc::pushRun(kSerial, run));
    QVERIFY(vc::waitUntilDelivered(kSerial));
    QTRY_VERIFY_WITH_TIMEOUT(drawn.seen, kDeadlineMs);
}

void LiveCameraTest::emptyRunChangesNothing()
{
    const orvane::Event2D events[] = {{5, 6, 1, 1234}};
    // A single event at 1234 sets the last live timestamp to that event's.
    Access::drawLive(*window, events, events + 1);
    QCOMPARE(Access::lastLiveTimestamp(*window), uint64_t(1234));
    // An empty run has no last event: nothing is read before it.
    Access::drawLive(*window, events + 1, events + 1);
    QCOMPARE(Access::lastLiveTimestamp(*window), uint64_t(1234));
}

void LiveCameraTest::recordCancelRecordAgain()
{
    openCamera(0);
    const QString outputDir = workDir.filePath("records");
    QVERIFY(QDir().mkpath(outputDir));
    Access::settings(*window)->outputRawFilePath = outputDir;

    // Cancelling twice shows that a cancelled dialog leaves the button unchecked and recording
    // off, and that the next click asks again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // An empty answer cancels the save dialog.
        auto seen = viewer::answerFileDialog(QString());
        button(*window, "pb_record")->click();
        QVERIFY(seen->shown);
        QCOMPARE(seen->caption, QString("Save As"));
        QCOMPARE(seen->filters, QStringList{"Zezer AroDeze Files (*.raw)"});
        QCOMPARE(seen->directory, outputDir);
        QCOMPARE(seen->selected.size(), 1);
        const QFileInfo proposed(seen->selected.first());
        QCOMPARE(proposed.absolutePath(), outputDir);
        // The proposed name is eight digits, an underscore and six digits, with no extension, in
        // the configured output folder.
        QVERIFY2(QRegularExpression("^\\d{8}_\\d{6}$").match(proposed.fileName()).hasMatch(),
                 qPrintable(proposed.fileName()));
        QVERIFY(!button(*window, "pb_record")->isChecked());
        QVERIFY(!Access::recording(*window));
    }
    // A cancelled dialog does not change the remembered output folder.
    QCOMPARE(Access::settings(*window)->outputRawFilePath, outputDir);
}

void LiveCameraTest::recordWithoutCamera()
{
    auto seen = viewer::answerFileDialog(QString());
    button(*window, "pb_record")->click();
    QVERIFY(!button(*window, "pb_record")->isChecked());
    QVERIFY(!Access::recording(*window));
    QVERIFY(log->contains("Please connect camera first."));
    // Lets any queued dialog appear before checking that none was shown.
    QCoreApplication::processEvents();
    QVERIFY(!seen->shown);
}

void LiveCameraTest::recordStartStop()
{
    openCamera(0);
    const QString path = workDir.filePath("sub/startstop.raw");
    QVERIFY(QDir().mkpath(workDir.filePath("sub")));
    auto seen = viewer::answerFileDialog(path);
    button(*window, "pb_record")->click();
    QVERIFY(seen->shown);
    QVERIFY(button(*window, "pb_record")->isChecked());
    QVERIFY(Access::recording(*window));
    // Saving remembers the chosen file's folder as the next output folder.
    QCOMPARE(Access::settings(*window)->outputRawFilePath, workDir.filePath("sub"));

    button(*window, "pb_record")->click();
    QVERIFY(log->contains("stop recording"));
    QVERIFY(!button(*window, "pb_record")->isChecked());
    QVERIFY(!Access::recording(*window));
    QVERIFY(QFileInfo::exists(path));
}

void LiveCameraTest::recordingNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // Each row gives the name typed in the dialog and the single file expected on disk.
    QTest::newRow("proposed name, no extension") << "20261212_101500"
                                                 << "20261212_101500.raw";
    QTest::newRow("own name, no extension") << "take one"
                                            << "take one.raw";
    QTest::newRow("with .raw") << "take2.raw"
                               << "take2.raw";
    QTest::newRow("another extension is kept") << "take3.dat"
                                               << "take3.dat";
}

// A name without an extension is saved with ".raw", so that Open Recording
// lists it; while the name is asked for, the button does not show recording.
void LiveCameraTest::recordingNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    openCamera(0);
    const QString dir = workDir.filePath(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(dir));
    // -1 means the dialog hook never ran; 0 and 1 record the button's state while the dialog was
    // open; shared so the copied lambda and the test see one value.
    auto checkedWhileAsking = std::make_shared<int>(-1);
    QPushButton* record = button(*window, "pb_record");
    modal::whenShown<QFileDialog>([=](QFileDialog* dialog) {
        *checkedWhileAsking = record->isChecked() ? 1 : 0;
        dialog->selectFile(dir + "/" + typed);
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
    record->click();
    QCOMPARE(*checkedWhileAsking, 0);
    QVERIFY(record->isChecked());
    record->click();
    QVERIFY(!Access::recording(*window));
    // Only the one recording file exists in the row's folder, with the expected name.
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{written});
}

void LiveCameraTest::recordedFilePlaysBackEveryEvent()
{
    openCamera(0);
    const QString path = workDir.filePath("every.raw");
    auto seen = viewer::answerFileDialog(path);
    button(*window, "pb_record")->click();
    QVERIFY(seen->shown);
    QVERIFY(button(*window, "pb_record")->isChecked());

    std::vector<orvane::Event2D> pushed;
    // Twenty runs whose start times go 1000, 21000, … up to 381000, each placed at its own offset;
    // every pushed event is also kept to compare with the file.
    for (int r = 0; r < 20; ++r) {
        const auto run =
            viewer::evenEvents(1000 + uint64_t(r) * 20000, 37, 400, uint16_t(r * 10), uint16_t(r * 5));
        pushed.insert(pushed.end(), run.begin(), run.end());
        QVERIFY(vc::pushRun(kSerial, run));
    }
    // Recording is stopped only after every run was delivered, so the file must hold all of them.
    QVERIFY(vc::waitUntilDelivered(kSerial));
    button(*window, "pb_record")->click();
    QVERIFY(!Access::recording(*window));

    QVERIFY(sameEvents(readAll(path), pushed));

    // The recording opens in the viewer and plays.
    openRecording(path);
    QCOMPARE(Access::sourceMode(*window), 2);
    QVERIFY(!Access::hasCamera(*window));
    QVERIFY(button(*window, "pb_play")->isChecked());
    // Play unchecks itself when playback reaches the end, and the position then sits on the last
    // event pushed.
    QTRY_VERIFY_WITH_TIMEOUT(!button(*window, "pb_play")->isChecked(), kDeadlineMs);
    QCOMPARE(Access::currentTimestamp(*window), pushed.back().timestamp);
}

void LiveCameraTest::demoCameraRecordingPlaysBack()
{
    // The list goes back to the demo camera alone, without the fixture's scripted camera.
    vc::reset();  // the default list: the demo camera
    QStringList rows;
    openCamera(0, &rows);
    QCOMPARE(rows, QStringList{vc::kDemoSerial});
    QTRY_VERIFY_WITH_TIMEOUT(
        viewer::countPixels(viewer::shownFrame(*window), viewer::kBackground) < 1280 * 720, kDeadlineMs);

    const QString path = workDir.filePath("demo.raw");
    auto seen = viewer::answerFileDialog(path);
    button(*window, "pb_record")->click();
    QVERIFY(seen->shown);
    // Recording until the camera has delivered 300 ms of events, however
    // long that takes on this machine.
    const uint64_t recordingFrom = Access::lastLiveTimestamp(*window);
    QTRY_VERIFY_WITH_TIMEOUT(Access::lastLiveTimestamp(*window) > recordingFrom + 300000, kDeadlineMs);
    button(*window, "pb_record")->click();
    const auto recorded = readAll(path);
    // More than 100 events shows the demo camera's stream reached the file.
    QVERIFY(recorded.size() > 100);

    openRecording(path);
    QCOMPARE(Access::sourceMode(*window), 2);
    QTRY_VERIFY_WITH_TIMEOUT(
        viewer::countPixels(viewer::shownFrame(*window), viewer::kBackground) < 1280 * 720, kDeadlineMs);
}

void LiveCameraTest::failedOpen()
{
    QVERIFY(vc::addScripted("ORVFAL01"));
    // Opening this serial is scripted to fail; it is row 1 after the fixture's camera.
    QVERIFY(vc::setOpenFails("ORVFAL01", true));
    openCamera(1);
    QVERIFY(log->contains("Open camera: ORVFAL01 failed."));
    QVERIFY(!Access::hasCamera(*window));
    QCOMPARE(Access::sourceMode(*window), 0);
    QVERIFY(!button(*window, "pb_play")->isChecked());
    // No error dialog is left open after the failed open.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void LiveCameraTest::failedOpenAfterSuccessfulOne()
{
    QVERIFY(vc::addScripted("ORVFAL01"));
    QVERIFY(vc::setOpenFails("ORVFAL01", true));
    openCamera(0);
    QVERIFY(Access::playing(*window));
    // The running stream is stopped before the new camera is tried; the mode stays 1 although no
    // camera is left.
    openCamera(1);
    // The running stream was stopped first; no camera is left open.
    QVERIFY(!Access::playing(*window));
    QVERIFY(!Access::frameTimer(*window)->isActive());
    QVERIFY(!Access::hasCamera(*window));
    QCOMPARE(Access::sourceMode(*window), 1);
    // Play with no camera is refused and logs the same line as recording without one.
    button(*window, "pb_play")->click();
    QVERIFY(log->contains("Please connect camera first."));
    QVERIFY(!button(*window, "pb_play")->isChecked());
}

void LiveCameraTest::noCameraConnected()
{
    // No camera at all; rows start non-empty so an empty result shows the list was answered with
    // zero rows.
    vc::clear();
    QStringList rows{"not answered"};
    openCamera(0, &rows);
    QVERIFY(rows.isEmpty());
    QVERIFY(log->contains("Search end ... find: 0"));
    QVERIFY(!Access::hasCamera(*window));
    QCOMPARE(Access::sourceMode(*window), 0);
}

void LiveCameraTest::unpluggedWhileStreaming()
{
    openCamera(0);
    QVERIFY(Access::playing(*window));
    // Clicking play while streaming stops the stream; with the camera unplugged it also logs that
    // a camera is needed.
    QVERIFY(vc::unplug(kSerial));
    button(*window, "pb_play")->click();
    QVERIFY(log->contains("Please connect camera first."));
    QVERIFY(!button(*window, "pb_play")->isChecked());
    // The stream is torn down all the same.
    QVERIFY(!Access::playing(*window));
    QVERIFY(!Access::frameTimer(*window)->isActive());
    // Start is refused while the camera is gone.
    button(*window, "pb_play")->click();
    QVERIFY(!button(*window, "pb_play")->isChecked());
    QVERIFY(!Access::playing(*window));
}

void LiveCameraTest::unpluggedWhileRecording()
{
    openCamera(0);
    const QString path = workDir.filePath("unplugged.raw");
    auto seen = viewer::answerFileDialog(path);
    button(*window, "pb_record")->click();
    QVERIFY(seen->shown);
    // The run is delivered before unplugging, so it must all be in the file.
    const auto run = viewer::evenEvents(1000, 10, 500);
    QVERIFY(vc::pushRun(kSerial, run));
    QVERIFY(vc::waitUntilDelivered(kSerial));
    QVERIFY(vc::unplug(kSerial));

    // Stopping the recording after the unplug still closes the file, which holds exactly the
    // delivered run.
    button(*window, "pb_record")->click();
    QVERIFY(log->contains("Please connect camera first."));
    QVERIFY(!button(*window, "pb_record")->isChecked());
    // The recording is ended and its file complete.
    QVERIFY(!Access::recording(*window));
    QVERIFY(sameEvents(readAll(path), run));
}

// Runs the test object's private slots as the test program's entry point.
QTEST_MAIN(LiveCameraTest)
#include "tst_LiveCamera.moc"
