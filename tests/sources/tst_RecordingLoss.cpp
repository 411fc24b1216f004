// A recording that lost events tells the user so, once, in the window: the
// camera's writer is held on purpose while the camera delivers more than the
// writer's queue takes, so the runs past it are dropped on any machine.
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

#include <orvane/virtual_camera.h>

#include "sources/RecordingLossCheck.h"
#include "viewerFixture.h"

using viewer::button;
using Access = MainWidgetAccess;
namespace vc = orvane::virtual_camera;

namespace {

const char* const kSerial = "ORVLOS01";

uint64_t eventsIn(const QString& path)
{
    auto reader = orvane::DvsFileReader::createFileReader(path.toLocal8Bit().toStdString());
    if (!reader) return 0;
    reader->loadFile();
    return reader->getEventCount();
}

int linesStartingWith(viewer::LogCapture& log, const QString& start)
{
    int n = 0;
    for (const QString& line : log.lines()) n += line.startsWith(start) ? 1 : 0;
    return n;
}

}  // namespace

class RecordingLossTest : public ViewerFixture {
    Q_OBJECT

public:
    RecordingLossTest() : ViewerFixture({/*cameraSerial*/ kSerial, /*captureLog*/ true}) {}

private:
    void prepareWindow(MainWidget& w) override { Access::settings(w)->outputRawFilePath = workDir.path(); }
    void tidyUp() override { vc::holdRecordingWriter(kSerial, false); }

    // Opens the camera (its live stream starts) and records to path while
    // the camera delivers `runs` runs of 1,000 events; the writer is held
    // until every run has been delivered.
    void record(const QString& path, int runs, bool holdWriter)
    {
        viewer::answerCamerasList(0);
        QVERIFY(viewer::trigger(*window, "pb_menu_device", "Open Camera"));
        QVERIFY(button(*window, "pb_play")->isChecked());
        QVERIFY(vc::holdRecordingWriter(kSerial, holdWriter));
        viewer::answerFileDialog(path);
        button(*window, "pb_record")->click();
        QVERIFY(button(*window, "pb_record")->isChecked());
        for (int r = 0; r < runs; ++r)
            QVERIFY(vc::pushRun(kSerial,
                                viewer::evenEvents(1000 + uint64_t(r) * 20000, 19, 1000, 0, uint16_t(r))));
        QVERIFY(vc::waitUntilDelivered(kSerial, 600000));
        QVERIFY(vc::holdRecordingWriter(kSerial, false));
        button(*window, "pb_record")->click();
        QVERIFY(!Access::recording(*window));
    }

private slots:
    void lostEventsAreShownOnce();
    void aCompleteRecordingSaysNothing();
};

void RecordingLossTest::lostEventsAreShownOnce()
{
    QVERIFY(vc::setRecordingQueueLimit(kSerial, 10000));  // room for 10 runs
    const QString path = workDir.filePath("overload.raw");
    record(path, 40, true);
    QCOMPARE(eventsIn(path), uint64_t(10000));

    auto* notice = viewer::child<QLabel>(*window, "label_notice");
    const QLocale locale;
    const QString expected =
        QString("The recording lost %1 of %2 events (they could not be written in time): overload.raw")
            .arg(locale.toString(30000), locale.toString(40000));
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 60000);
    QCOMPARE(notice->text(), expected);
    QCOMPARE(log->count(expected), 1);

    // Said once: a later recording that keeps everything says nothing more.
    notice->hide();
    QSignalSpy checked(Access::live(*window).lossCheck(), &RecordingLossCheck::recordingChecked);
    QVERIFY(vc::setRecordingQueueLimit(kSerial, 0));
    viewer::answerFileDialog(workDir.filePath("after.raw"));
    button(*window, "pb_record")->click();
    QVERIFY(vc::pushRun(kSerial, viewer::evenEvents(900000, 19, 1000, 0, 0)));
    QVERIFY(vc::waitUntilDelivered(kSerial, 600000));
    button(*window, "pb_record")->click();
    QCOMPARE(eventsIn(workDir.filePath("after.raw")), uint64_t(1000));
    QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 60000);
    QCOMPARE(checked.at(0).at(1).toULongLong(), 1000u);
    QCOMPARE(checked.at(0).at(2).toULongLong(), 1000u);
    QVERIFY(!notice->isVisible());
    QCOMPARE(linesStartingWith(*log, "The recording lost"), 1);
}

void RecordingLossTest::aCompleteRecordingSaysNothing()
{
    const QString path = workDir.filePath("complete.raw");
    QSignalSpy checked(Access::live(*window).lossCheck(), &RecordingLossCheck::recordingChecked);
    record(path, 40, false);
    QCOMPARE(eventsIn(path), uint64_t(40000));
    QTRY_COMPARE_WITH_TIMEOUT(checked.count(), 1, 60000);
    QCOMPARE(checked.at(0).at(0).toString(), path);
    QCOMPARE(checked.at(0).at(1).toULongLong(), 40000u);
    QCOMPARE(checked.at(0).at(2).toULongLong(), 40000u);
    QVERIFY(!viewer::child<QLabel>(*window, "label_notice")->isVisible());
    QCOMPARE(linesStartingWith(*log, "The recording lost"), 0);
}

QTEST_MAIN(RecordingLossTest)
#include "tst_RecordingLoss.moc"
