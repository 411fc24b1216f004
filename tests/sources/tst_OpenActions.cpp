// The entries of the title-bar menus in the real main window: what each one
// does, and how opening one source closes the other.
#include <QMessageBox>
#include <QSpontaneKeyEvent>
#include <QUrl>
#include <QWindow>
#include <QtTest>

#include <orvane/virtual_camera.h>

#include "sources/browserOpener.h"
#include "sources/makerWebSite.h"
#include "viewerFixture.h"

using viewer::button;
using Access = MainWidgetAccess;
namespace vc = orvane::virtual_camera;

namespace {

// Serial the fixture is given as its camera; openRecordingThenCameraCancelled expects the cameras
// list to show exactly this one row.
const char* const kSerial = "ORVOPN01";

// Texts of a menu's entries in menu order, with each separator written as "--" so the expected
// lists can place separators; a menu holding Open Camera and then a separator gives {"Open
// Camera", "--"}.
QStringList entries(QMenu* menu)
{
    // Collected by value, so the comparison does not depend on the menu's actions staying alive.
    QStringList texts;
    for (QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QString("--") : action->text());
    }
    return texts;
}

}  // namespace

// Each slot drives the fixture's main window through its title-bar menu buttons, found by object
// name, and checks the window's state through MainWidgetAccess.
class OpenActionsTest : public ViewerFixture {
    Q_OBJECT

public:
    // The fixture gets the scripted camera serial and captures the log, which notRawFile and
    // openRecordingThenCameraCancelled read through log.
    OpenActionsTest() : ViewerFixture({/*cameraSerial*/ kSerial, /*captureLog*/ true}) {}

private slots:
    void menusHoldTheirEntries_data();
    void menusHoldTheirEntries();
    void fileMenuIsNarrower();
    void quitClosesWindow();
    void unknownTextDoesNothing();
    void aboutUs_data();
    void aboutUs();
    void openRecordingCancelledChangesNothing();
    void notRawFile();
    void openCameraWhilePlayingClosesRecording();
    void openRecordingThenCameraCancelled();
    void openRecordingWhileStreamingReleasesCamera();
    void openRecordingKeepsIdleCamera();

private:
    // Puts a default-constructed BrowserOpener back in place of the one set in aboutUs, whose
    // lambda refers to that test's local list.
    void tidyUp() override { setBrowserOpenerForTesting(BrowserOpener()); }
};

// One row per title-bar menu button, by object name, with the entries it must hold in order.
void OpenActionsTest::menusHoldTheirEntries_data()
{
    QTest::addColumn<QString>("menuButton");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("File") << "pb_menu_file"
                          << QStringList{"Open Recording",
                                         "Open Network Stream...",
                                         "Recording information",
                                         "--",
                                         "Export frame...",
                                         "Export video...",
                                         "Filters...",
                                         "--",
                                         "Quit"};
    QTest::newRow("Device") << "pb_menu_device" << QStringList{"Open Camera", "--"};
    QTest::newRow("Help") << "pb_menu_help" << QStringList{"About us"};
}

void OpenActionsTest::menusHoldTheirEntries()
{
    QFETCH(QString, menuButton);
    QFETCH(QStringList, expected);
    // The menu hangs off the button and must be parented to the window itself, not to the button.
    QMenu* menu = button(*window, qPrintable(menuButton))->menu();
    QVERIFY(menu);
    QCOMPARE(menu->parentWidget(), window.get());
    QCOMPARE(entries(menu), expected);
    QVERIFY(menu->testAttribute(Qt::WA_TranslucentBackground));
    // Every entry is plain: not checkable, with no icon, and any shortcut stays hidden in the
    // menu.
    for (QAction* action : menu->actions()) {
        QVERIFY(!action->isCheckable());
        // With nothing open, a video has nothing to come from; every other
        // entry is on.
        QCOMPARE(action->isEnabled(), action->text() != "Export video...");
        // A key, where the entry has one, is the window's: the menu does not
        // show it.
        QVERIFY(action->shortcut().isEmpty() || !action->isShortcutVisibleInContextMenu());
        QVERIFY(action->icon().isNull());
    }
}

void OpenActionsTest::fileMenuIsNarrower()
{
    // The File menu's items have 35 px of right padding, the others 88 px:
    // for the same text length it is the narrowest. What a menu adds around
    // its longest entry's text (12 px items in all three) tells.
    QFont itemFont;
    itemFont.setPixelSize(12);
    const QFontMetrics metrics(itemFont);
    // What a menu adds beyond its widest text: its sizeHint width minus the largest
    // horizontalAdvance at 12 px, so differences in padding show whatever the entries' lengths.
    const auto around = [&metrics](QMenu* menu) {
        int longest = 0;
        for (QAction* action : menu->actions()) {
            longest = qMax(longest, metrics.horizontalAdvance(action->text()));
        }
        return menu->sizeHint().width() - longest;
    };
    QMenu* file = button(*window, "pb_menu_file")->menu();
    QMenu* device = button(*window, "pb_menu_device")->menu();
    QMenu* help = button(*window, "pb_menu_help")->menu();
    // The padding gap is 53 px (88 minus 35); requiring only 40 leaves a margin while still
    // telling the menus apart.
    QVERIFY(around(file) + 40 < around(device));
    QVERIFY(around(file) + 40 < around(help));
    // With the same entries as the File menu, the Device menu is wider.
    QMenu deviceStyled;
    // Only the Device style sheet is copied and the File actions are reused, so any difference in
    // width comes from the style alone.
    deviceStyled.setStyleSheet(device->styleSheet());
    deviceStyled.addActions(file->actions());
    QVERIFY(file->sizeHint().width() < deviceStyled.sizeHint().width());
}

void OpenActionsTest::quitClosesWindow()
{
    QVERIFY(window->isVisible());
    // trigger picks the entry by its text in that button's menu; Quit must hide the window.
    QVERIFY(viewer::trigger(*window, "pb_menu_file", "Quit"));
    QVERIFY(!window->isVisible());
}

void OpenActionsTest::unknownTextDoesNothing()
{
    QMenu* fileMenu = button(*window, "pb_menu_file")->menu();
    QAction lowerCase("quit");
    QAction other("Open recording");
    // Actions that match no entry exactly, a lower-case "quit" and "Open recording" with a small
    // r, show that the window dispatches on exact text: nothing closes, no dialog opens and the
    // source mode stays 0.
    emit fileMenu->triggered(&lowerCase);
    emit fileMenu->triggered(&other);
    QVERIFY(window->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(Access::sourceMode(*window), 0);
}

// Each way of answering the confirmation box; only Enter accepts it and opens the browser.
void OpenActionsTest::aboutUs_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Enter") << "enter" << true;
    QTest::newRow("Cancel") << "cancel" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("close button") << "close" << false;
}

void OpenActionsTest::aboutUs()
{
    QFETCH(QString, how);
    QFETCH(bool, opens);
    QList<QUrl> opened;
    // Records the URLs instead of launching a browser; returning true reports success.
    setBrowserOpenerForTesting([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    QString question;
    // Answers the box when it appears and keeps its text; *seen tells whether it appeared at all.
    auto seen = modal::whenShown<QMessageBox>([how, &question](QMessageBox* box) {
        question = box->text();
        modal::answerQuestion(box, how);
        return true;
    });
    QVERIFY(viewer::trigger(*window, "pb_menu_help", "About us"));
    QVERIFY(*seen);
    QCOMPARE(question, QString("Open in browser? "));
    if (opens) {
        QCOMPARE(opened.size(), 1);
        // The URL handed over is exactly kMakerWebSite, and it must be a valid https address.
        QCOMPARE(opened.first(), QUrl(kMakerWebSite));
        QCOMPARE(opened.first().scheme(), QString("https"));
        QVERIFY(opened.first().isValid());
    } else {
        QVERIFY(opened.isEmpty());
    }
}

void OpenActionsTest::openRecordingCancelledChangesNothing()
{
    const QString dir = Access::settings(*window)->inputRawFilePath;
    // The dialog is answered with an empty path, as a cancel; the stored input directory, reader
    // and mode must stay as they were.
    auto seen = viewer::answerFileDialog(QString());
    QVERIFY(viewer::trigger(*window, "pb_menu_file", "Open Recording"));
    QVERIFY(seen->shown);
    QCOMPARE(Access::settings(*window)->inputRawFilePath, dir);
    QVERIFY(!Access::hasFileReader(*window));
    QCOMPARE(Access::sourceMode(*window), 0);
}

void OpenActionsTest::notRawFile()
{
    // A file named .raw that holds text: opening it logs "not raw file." and loads nothing, yet
    // the input directory still moves to its folder.
    const QString otherDir = workDir.filePath("other");
    QVERIFY(QDir().mkpath(otherDir));
    QFile notes(otherDir + "/notes.raw");
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("these are notes, not events\n");
    notes.close();

    openRecording(notes.fileName());
    QVERIFY(log->contains("not raw file."));
    QVERIFY(!Access::hasFileReader(*window));
    QCOMPARE(Access::sourceMode(*window), 0);
    QCOMPARE(Access::settings(*window)->inputRawFilePath, otherDir);

    // The next dialog starts in that file's directory.
    auto seen = viewer::answerFileDialog(QString());
    QVERIFY(viewer::trigger(*window, "pb_menu_file", "Open Recording"));
    QVERIFY(seen->shown);
    QCOMPARE(seen->directory, otherDir);
}

void OpenActionsTest::openCameraWhilePlayingClosesRecording()
{
    openRecording(writeRecording("playing.raw", 5000000));
    QVERIFY(Access::playing(*window));
    bool pausedBeforeList = false;
    bool closedBeforeList = false;
    MainWidget* w = window.get();
    // Checks the window at the moment the list shows: playback must already be paused with its
    // button unchecked, and the file reader dropped, before any camera is picked.
    modal::whenShown<CamerasList>([&, w](CamerasList* dialog) {
        pausedBeforeList = !Access::playing(*w) && !button(*w, "pb_play")->isChecked();
        closedBeforeList = !Access::hasFileReader(*w);
        // Closing the list picks no camera.
        dialog->findChild<QPushButton*>("pb_close")->click();
        return true;
    });
    QVERIFY(viewer::trigger(*window, "pb_menu_device", "Open Camera"));
    QVERIFY(pausedBeforeList);
    QVERIFY(closedBeforeList);
}

void OpenActionsTest::openRecordingThenCameraCancelled()
{
    openRecording(writeRecording("cancelled.raw", 2000000));
    // -1 chooses no row; rows receives the serials that were listed.
    auto rows = viewer::answerCamerasList(-1);
    QVERIFY(viewer::trigger(*window, "pb_menu_device", "Open Camera"));
    QCOMPARE(*rows, QStringList{kSerial});
    QVERIFY(!Access::hasFileReader(*window));
    QVERIFY(!Access::hasCamera(*window));
    // With no source at all the transport buttons and slider stay enabled; the clicks below show
    // that they then change nothing.
    for (const char* name : {"pb_prv", "pb_next", "pb_stop", "pb_loop"}) {
        QVERIFY(button(*window, name)->isEnabled());
    }
    QVERIFY(viewer::slider(*window)->isEnabled());

    // Play with nothing loaded logs a prompt and leaves the button unchecked.
    button(*window, "pb_play")->click();
    QVERIFY(log->contains("Please load file first."));
    QVERIFY(!button(*window, "pb_play")->isChecked());
    // Stop, steps and the slider do nothing without a recording.
    const QString shown = viewer::timeText(*window);
    button(*window, "pb_stop")->click();
    button(*window, "pb_next")->click();
    button(*window, "pb_prv")->click();
    QCOMPARE(viewer::timeText(*window), shown);
}

void OpenActionsTest::openRecordingWhileStreamingReleasesCamera()
{
    // Row 0 picks the scripted camera, which starts streaming at once.
    auto rows = viewer::answerCamerasList(0);
    QVERIFY(viewer::trigger(*window, "pb_menu_device", "Open Camera"));
    QVERIFY(Access::playing(*window));
    QVERIFY(Access::hasCamera(*window));

    // Loading a recording while live releases the camera and stops the frame timer, then plays the
    // file from its start, as the zero time prefix shows.
    openRecording(writeRecording("afterlive.raw", 2000000));
    QVERIFY(!Access::hasCamera(*window));
    QVERIFY(!Access::frameTimer(*window)->isActive());
    QCOMPARE(Access::sourceMode(*window), 2);
    QVERIFY(Access::playing(*window));
    for (const char* name : {"pb_prv", "pb_next", "pb_stop", "pb_loop"}) {
        QVERIFY(button(*window, name)->isEnabled());
    }
    QVERIFY(viewer::timeText(*window).startsWith("00:00:000000/"));
}

void OpenActionsTest::openRecordingKeepsIdleCamera()
{
    auto rows = viewer::answerCamerasList(0);
    QVERIFY(viewer::trigger(*window, "pb_menu_device", "Open Camera"));
    // Unlike the test before, the camera is open but not streaming, and a recording loaded now
    // leaves it open.
    button(*window, "pb_play")->click();  // stream stopped, camera stays open
    QVERIFY(!Access::playing(*window));

    openRecording(writeRecording("idlecamera.raw", 1000000));
    QVERIFY(Access::hasCamera(*window));
    QCOMPARE(Access::sourceMode(*window), 2);
}

// QTEST_MAIN rather than the GUI-less variant, because the window and its menus need a
// QApplication.
QTEST_MAIN(OpenActionsTest)
#include "tst_OpenActions.moc"
