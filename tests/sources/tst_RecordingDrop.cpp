// Files dropped on the main window, delivered as the platform delivers them:
// drag enter, drag move and drop events to the window's native window, which
// hands them to the widget under the point.
#include <QMimeData>
#include <QUrl>
#include <QWindow>
#include <QtTest>

#include "formats/EventWriter.h"
#include "mainwindow/RecordingDrop.h"
#include "viewerFixture.h"

using Access = MainWidgetAccess;

namespace {

// For waits on other threads and on the event loop: long enough for a
// sanitizer build on a busy machine; the waits end as soon as what they wait
// for holds.
constexpr int kDeadlineMs = 60000;

// What a drag and drop did.
struct DropResult {
    bool enterAccepted = false;
    bool moveAccepted = false;
    bool dropAccepted = false;
};

// Sends drag enter, drag move and drop, in that order, with the same mime data and point, and
// records whether each was accepted. The point is in the window's coordinates. The caller keeps
// ownership of data, which must outlive the call.
DropResult dragAndDrop(MainWidget& w, QMimeData* data, const QPoint& at)
{
    // Sending to the QWindow rather than to a widget means Qt's own routing picks the target.
    // Finding the right widget at `at` is therefore part of what the test checks.
    QWindow* native = w.windowHandle();
    DropResult result;
    // All three drop actions are offered, so the receiving widget chooses which one to accept; the
    // left button is held during enter and move.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(native, &enter);
    result.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(native, &move);
    result.moveAccepted = move.isAccepted();
    // The drop carries no button because the button is released when the user drops.
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::NoButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(native, &drop);
    result.dropAccepted = drop.isAccepted();
    return result;
}

}  // namespace

class RecordingDropTest : public ViewerFixture {
    Q_OBJECT

public:
    // No camera serial is given, and the log is captured, so drops() can look for the "not raw
    // file." message in `log`.
    RecordingDropTest() : ViewerFixture({/*cameraSerial*/ nullptr, /*captureLog*/ true}) {}

private slots:
    void drops_data();
    void drops();
    void failedDropIsSaidUntilARecordingOpens();
    void dropWhilePlayingReplacesTheRecording();

private:
    void prepareFolder() override;
};

// Writes every file the drops rows name, so each row finds its files in the work folder before it
// runs.
void RecordingDropTest::prepareFolder()
{
    for (const char* name : {"first.raw", "second.raw"}) {
        writeRecording(name, 3000000);
    }
    // Recordings of other formats, written by the formats' writers.
    const std::vector<orvane::Event2D> events = viewer::evenEvents(1000, 1000, 3000);
    QVERIFY(orvane::formats::writeRecording(workDir.filePath("other.aedat4").toStdString(),
                                            orvane::formats::OutputFormat::Aedat4, events));
    QVERIFY(orvane::formats::writeRecording(workDir.filePath("other.npy").toStdString(),
                                            orvane::formats::OutputFormat::Npy, events));
    // A file that exists but holds no events: its drop is accepted and the open fails later with a
    // notice. QFile closes and flushes when it goes out of scope.
    QFile notes(workDir.filePath("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not events\n");
    // An empty folder gives a local URL that is not a file.
    QVERIFY(QDir(workDir.path()).mkdir("folder"));
}

// Each row gives one `accepted` value for all three events. Unusable URLs are refused at drag
// enter. For a folder followed by a recording, the recording is the one opened. A file that is not
// a recording is still accepted.
void RecordingDropTest::drops_data()
{
    QTest::addColumn<QStringList>("urls");  // names in the work folder, or whole URLs with a scheme
    QTest::addColumn<QString>("where");     // the widget under the drop
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("opened");  // the recording then open; empty: none
    QTest::addColumn<QString>("notice");  // what the window then says; empty: nothing
    QTest::newRow("a recording on the image") << QStringList{"first.raw"} << "image" << true << "first.raw"
                                              << "";
    QTest::newRow("a recording on the controls")
        << QStringList{"first.raw"} << "pb_play" << true << "first.raw"
        << "";
    QTest::newRow("a recording on the title bar")
        << QStringList{"first.raw"} << "widget_title_bar" << true << "first.raw"
        << "";
    QTest::newRow("an AEDAT 4 recording") << QStringList{"other.aedat4"} << "image" << true << "other.aedat4"
                                          << "";
    QTest::newRow("a NumPy recording") << QStringList{"other.npy"} << "image" << true << "other.npy"
                                       << "";
    QTest::newRow("two recordings: the first")
        << QStringList{"second.raw", "first.raw"} << "image" << true << "second.raw"
        << "";
    QTest::newRow("a folder, then a recording")
        << QStringList{"folder", "first.raw"} << "image" << true << "first.raw"
        << "";
    QTest::newRow("a folder") << QStringList{"folder"} << "image" << false << ""
                              << "";
    QTest::newRow("a file that is not there") << QStringList{"gone.raw"} << "image" << false << ""
                                              << "";
    QTest::newRow("a web address") << QStringList{"https://example.org/a.raw"} << "image" << false << ""
                                   << "";
    QTest::newRow("text, no URL") << QStringList{} << "image" << false << ""
                                  << "";
    QTest::newRow("a file that is not a recording") << QStringList{"notes.txt"} << "image" << true << ""
                                                    << "Cannot open notes.txt: not a raw event recording";
}

void RecordingDropTest::drops()
{
    QFETCH(QStringList, urls);
    QFETCH(QString, where);
    QFETCH(bool, accepted);
    QFETCH(QString, opened);
    QFETCH(QString, notice);

    QMimeData data;
    QList<QUrl> list;
    for (const QString& name : urls) {
        list << (name.contains("://") ? QUrl(name) : QUrl::fromLocalFile(workDir.filePath(name)));
    }
    // With no URLs, the mime data carries only text, as in the "text, no URL" row.
    if (list.isEmpty()) {
        data.setText("some text");
    } else {
        data.setUrls(list);
    }
    // "image" means the graphics view inside the image view; any other value is looked up as a
    // child widget by object name.
    QWidget* target = where == "image" ? static_cast<QWidget*>(Access::imageView(*window)->graphicsView())
                                       : viewer::child<QWidget>(*window, qPrintable(where));
    // The target's centre is mapped into window coordinates because dragAndDrop delivers to the
    // window, not to the target.
    const QPoint at = target->mapTo(window.get(), target->rect().center());

    const DropResult result = dragAndDrop(*window, &data, at);
    QCOMPARE(result.enterAccepted, accepted);
    QCOMPARE(result.moveAccepted, accepted);
    QCOMPARE(result.dropAccepted, accepted);

    // The open may finish after the drop returns, hence the timed wait. The recording must then be
    // open, playing and first in the recent list.
    if (!opened.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(Access::sourceMode(*window), 2, kDeadlineMs);
        QCOMPARE(MainWidgetAccess::recordingPath(*window), workDir.filePath(opened));
        QVERIFY(Access::playing(*window));
        QCOMPARE(Access::settings(*window)->recentRecordings.value(0), workDir.filePath(opened));
    } else {
        // This gives a queued open its chance to run. Without it, the checks below could pass only
        // because the open had not happened yet.
        QCoreApplication::processEvents();  // a queued open would have run
        QCOMPARE(Access::sourceMode(*window), 0);
        QVERIFY(!Access::hasFileReader(*window));
    }
    auto* label = viewer::child<QLabel>(*window, "label_notice");
    if (notice.isEmpty()) {
        QVERIFY(!label->isVisible());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), kDeadlineMs);
        QCOMPARE(label->text(), notice);
        // This message comes from the log captured by the fixture.
        QVERIFY(log->contains("not raw file."));
    }
}

// The notice from a failed drop stays up through a second failure and goes away once a drop opens
// a recording.
void RecordingDropTest::failedDropIsSaidUntilARecordingOpens()
{
    const QPoint at = window->rect().center();
    QMimeData notes;
    notes.setUrls({QUrl::fromLocalFile(workDir.filePath("notes.txt"))});
    QVERIFY(dragAndDrop(*window, &notes, at).dropAccepted);
    auto* label = viewer::child<QLabel>(*window, "label_notice");
    QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), kDeadlineMs);
    // The remembered folder stays where it was for a file that is not there.
    const QString folder = Access::settings(*window)->inputRawFilePath;
    // The notice text changes with no wait, so this failure is reported synchronously.
    window->openRecordingFromOutside("/no/such/folder/x.raw");
    QCOMPARE(label->text(), QString("Cannot open x.raw: no such file"));
    QCOMPARE(Access::settings(*window)->inputRawFilePath, folder);

    QMimeData good;
    good.setUrls({QUrl::fromLocalFile(workDir.filePath("first.raw"))});
    QVERIFY(dragAndDrop(*window, &good, at).dropAccepted);
    QTRY_COMPARE_WITH_TIMEOUT(Access::sourceMode(*window), 2, kDeadlineMs);
    QVERIFY(!label->isVisible());
    // A successful open sets the remembered folder to the recording's folder.
    QCOMPARE(Access::settings(*window)->inputRawFilePath, workDir.path());
}

void RecordingDropTest::dropWhilePlayingReplacesTheRecording()
{
    // Opens synchronously, so the recording is already playing before the drop.
    QVERIFY(window->openRecordingFile(workDir.filePath("first.raw")));
    QVERIFY(Access::playing(*window));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(workDir.filePath("second.raw"))});
    const QPoint at = window->rect().center();
    QVERIFY(dragAndDrop(*window, &data, at).dropAccepted);
    // The drop's open can finish later, so the test waits for the path to change.
    QTRY_COMPARE_WITH_TIMEOUT(MainWidgetAccess::recordingPath(*window), workDir.filePath("second.raw"),
                              kDeadlineMs);
    QVERIFY(Access::playing(*window));
    // Both recordings stay in the recent list, most recent first.
    QCOMPARE(Access::settings(*window)->recentRecordings,
             (QStringList{workDir.filePath("second.raw"), workDir.filePath("first.raw")}));
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(RecordingDropTest)
#include "tst_RecordingDrop.moc"
