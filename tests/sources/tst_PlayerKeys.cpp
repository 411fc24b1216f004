// The main window's keys, through real key presses on the window: each does
// what a click on its button or the choice of its menu entry does, and
// nothing while its button is disabled, a dialog or a menu is open, or a
// text field has the focus.
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <orvane/virtual_camera.h>

#include "dialogs/RecordingInfoDialog.h"
#include "viewerFixture.h"

using viewer::button;
using viewer::slider;
using Access = MainWidgetAccess;
namespace vc = orvane::virtual_camera;

namespace {

// For waits on other threads and on the event loop: long enough for a
// sanitizer build on a busy machine; the waits end as soon as what they wait
// for holds.
constexpr int kDeadlineMs = 60000;

constexpr uint64_t kPeriod = 33333;
constexpr uint64_t kStart = 200000;
const char* const kSerial = "ORVKEY01";

// Presses the keys of a space-separated list ("Shift+Right Home") on a
// widget; without one, where the platform sends them: the open menu, else
// the focused widget, else the active window.
void press(QWidget* target, const QString& keys)
{
    if (target == nullptr) {
        target = QApplication::activePopupWidget();
    }
    if (target == nullptr) {
        target = QApplication::focusWidget();
    }
    if (target == nullptr) {
        target = QApplication::activeWindow();
    }
    if (target == nullptr) {
        qFatal("no window takes keys");
    }
    for (const QString& name : keys.split(' ', Qt::SkipEmptyParts)) {
        const QKeySequence sequence = QKeySequence::fromString(name);
        if (sequence.isEmpty()) {
            qFatal("unknown key %s", qPrintable(name));
        }
        QTest::keyClick(target, sequence[0].key(), sequence[0].keyboardModifiers());
    }
}

// The offscreen platform gives the activation back to no window when a
// dialog (the busy indicator, a file dialog, the camera list) closes; a
// window manager gives it back to the main window.
void reactivate(QWidget* window)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

}  // namespace

class PlayerKeysTest : public ViewerFixture {
    Q_OBJECT

public:
    PlayerKeysTest() : ViewerFixture({/*cameraSerial*/ kSerial, /*captureLog*/ true, /*waitActive*/ true}) {}

private slots:
    void transportKeys_data();
    void transportKeys();
    void zoomKeys_data();
    void zoomKeys();
    void keyClicksItsButton_data();
    void keyClicksItsButton();
    void disabledButtonKeysDoNothing();
    void menuEntryKeys();
    void quitKey();
    void textFieldKeepsItsKeys();
    void seekBarFocusLeavesArrowsToTheWindow();
    void noKeysWhileDialogOrMenuIsOpen();
    void everyButtonHasAToolTip();

private:
    // 3 s of events, one every millisecond, from 200 ms.
    void prepareFolder() override
    {
        recording = writeRecording("keys.raw", viewer::evenEvents(kStart, 1000, 3000));
    }
    void openPausedAtStart();

    QString recording;
};

void PlayerKeysTest::openPausedAtStart()
{
    QVERIFY(window->openRecordingFile(recording));
    reactivate(window.get());
    QVERIFY(Access::playing(*window));
    button(*window, "pb_play")->click();
    button(*window, "pb_stop")->click();
    QVERIFY(!Access::playing(*window));
    QCOMPARE(Access::currentTimestamp(*window), kStart);
}

void PlayerKeysTest::transportKeys_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<qint64>("moved");  // from the start, microseconds
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("loop");
    QTest::newRow("Right steps one frame") << "Right" << qint64(kPeriod) << false << false;
    QTest::newRow("Right Right Left") << "Right Right Left" << qint64(kPeriod) << false << false;
    QTest::newRow("Shift+Right: one second") << "Shift+Right" << qint64(1000000) << false << false;
    QTest::newRow("Shift+Right twice, Shift+Left")
        << "Shift+Right Shift+Right Shift+Left" << qint64(1000000) << false << false;
    QTest::newRow("Home stops at the start") << "Right Right Shift+Right Home" << qint64(0) << false << false;
    QTest::newRow("Space plays") << "Space" << qint64(-1) << true << false;
    QTest::newRow("Space Space pauses") << "Space Space" << qint64(-1) << false << false;
    QTest::newRow("Space then Home stops") << "Space Home" << qint64(0) << false << false;
    QTest::newRow("L loops") << "L" << qint64(0) << false << true;
    QTest::newRow("L L: loop off") << "L L" << qint64(0) << false << false;
}

void PlayerKeysTest::transportKeys()
{
    QFETCH(QString, keys);
    QFETCH(qint64, moved);
    QFETCH(bool, playing);
    QFETCH(bool, loop);
    openPausedAtStart();

    press(window.get(), keys);
    QCOMPARE(Access::playing(*window), playing);
    QCOMPARE(button(*window, "pb_play")->isChecked(), playing);
    QCOMPARE(button(*window, "pb_loop")->isChecked(), loop);
    if (moved >= 0) {
        QCOMPARE(Access::currentTimestamp(*window), kStart + uint64_t(moved));
        QCOMPARE(slider(*window)->value(), int(moved));
    }
    if (playing) {
        QTRY_VERIFY_WITH_TIMEOUT(Access::currentTimestamp(*window) > kStart, kDeadlineMs);  // it really plays
    }
}

void PlayerKeysTest::zoomKeys_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<double>("scale");
    QTest::newRow("+") << "+" << 1.1;
    QTest::newRow("= (the + key unshifted)") << "=" << 1.1;
    QTest::newRow("+ +") << "+ +" << 1.21;
    QTest::newRow("+ -") << "+ -" << 1.0;
    QTest::newRow("- stops at the fit") << "-" << 1.0;
    QTest::newRow("+ + + 0 fits") << "+ + + 0" << 1.0;
    QTest::newRow("keypad + + -") << "Num++ Num++ Num+-" << 1.1;
    QTest::newRow("keypad 0 fits") << "Num++ Num+0" << 1.0;
}

void PlayerKeysTest::zoomKeys()
{
    QFETCH(QString, keys);
    QFETCH(double, scale);
    CustomGraphicsView* view = Access::imageView(*window)->graphicsView();
    const QTransform fitted = view->transform();
    press(window.get(), keys);
    QVERIFY(qAbs(view->scaleFactor() - scale) < 1e-9);
    // The view itself is scaled by the same factor (the wheel's steps).
    QVERIFY(qAbs(view->transform().m11() / fitted.m11() - scale) < 1e-6);
}

void PlayerKeysTest::keyClicksItsButton_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("button");
    QTest::newRow("Space") << "Space"
                           << "pb_play";
    QTest::newRow("Left") << "Left"
                          << "pb_prv";
    QTest::newRow("Right") << "Right"
                           << "pb_next";
    QTest::newRow("Home") << "Home"
                          << "pb_stop";
    QTest::newRow("L") << "L"
                       << "pb_loop";
    QTest::newRow("R") << "R"
                       << "pb_record";
    QTest::newRow("F11") << "F11"
                         << "pb_win_max";
}

void PlayerKeysTest::keyClicksItsButton()
{
    QFETCH(QString, key);
    QFETCH(QString, button);
    QSignalSpy clicked(viewer::button(*window, qPrintable(button)), &QAbstractButton::clicked);
    press(window.get(), key);
    QCOMPARE(clicked.count(), 1);
    if (button == "pb_record") {
        QVERIFY(log->contains("Please connect camera first."));  // the button's own answer
    }
    if (button == "pb_win_max") {
        QVERIFY(viewer::button(*window, "pb_win_max")->isChecked());
        press(window.get(), key);
        QCOMPARE(clicked.count(), 2);
        QVERIFY(!viewer::button(*window, "pb_win_max")->isChecked());
    }
}

void PlayerKeysTest::disabledButtonKeysDoNothing()
{
    // A live camera disables step, stop and loop.
    auto rows = viewer::answerCamerasList(0);
    press(window.get(), "Ctrl+Shift+O");
    QCOMPARE(*rows, QStringList{kSerial});
    reactivate(window.get());
    QCOMPARE(Access::sourceMode(*window), 1);
    QVERIFY(Access::playing(*window));
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (const char* name : {"pb_prv", "pb_next", "pb_stop", "pb_loop"}) {
        QVERIFY(!button(*window, name)->isEnabled());
        spies << std::make_shared<QSignalSpy>(button(*window, name), &QAbstractButton::clicked);
    }
    press(window.get(), "Left Right Home L Shift+Right Shift+Left");
    for (const auto& spy : spies) {
        QCOMPARE(spy->count(), 0);
    }
    QVERIFY(!button(*window, "pb_loop")->isChecked());
    QCOMPARE(slider(*window)->value(), 0);
    // Space still pauses the live stream: its button is enabled.
    press(window.get(), "Space");
    QVERIFY(!Access::playing(*window));
}

void PlayerKeysTest::menuEntryKeys()
{
    // Ctrl+O: the Open Recording dialog; the chosen file plays.
    auto seen = viewer::answerFileDialog(recording);
    press(window.get(), "Ctrl+O");
    QVERIFY(seen->shown);
    QCOMPARE(seen->caption, QString("Select a raw file"));
    QCOMPARE(Access::sourceMode(*window), 2);
    QVERIFY(Access::playing(*window));
    reactivate(window.get());

    // Ctrl+I: the information of that recording.
    press(window.get(), "Ctrl+I");
    auto dialogs = window->findChildren<RecordingInfoDialog*>();
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(dialogs.first()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(dialogs.first()->isComplete(), kDeadlineMs);
    QVERIFY(dialogs.first()->text().contains("keys.raw"));
    dialogs.first()->close();
    QTRY_COMPARE_WITH_TIMEOUT(window->findChildren<RecordingInfoDialog*>().size(), 0, kDeadlineMs);
    reactivate(window.get());

    // Ctrl+Shift+O: the camera list (closed: the recording was let go).
    auto rows = viewer::answerCamerasList(-1);
    press(window.get(), "Ctrl+Shift+O");
    QCOMPARE(*rows, QStringList{kSerial});
}

void PlayerKeysTest::quitKey()
{
    QVERIFY(window->isVisible());
    press(window.get(), "Ctrl+Q");
    QVERIFY(!window->isVisible());
}

void PlayerKeysTest::textFieldKeepsItsKeys()
{
    openPausedAtStart();
    auto* field = new QLineEdit(Access::imageView(*window));
    field->show();
    field->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), kDeadlineMs);
    press(field, "Space L R 0 + Left Left Right Home");
    QCOMPARE(field->text(), QString(" lr0+"));
    QCOMPARE(field->cursorPosition(), 0);  // Home moved the cursor
    QVERIFY(!Access::playing(*window));
    QVERIFY(!button(*window, "pb_loop")->isChecked());
    QCOMPARE(Access::currentTimestamp(*window), kStart);
    QCOMPARE(Access::imageView(*window)->graphicsView()->scaleFactor(), 1.0);
    // The window's keys with Ctrl still work from the field.
    press(field, "Ctrl+Q");
    QVERIFY(!window->isVisible());
}

void PlayerKeysTest::seekBarFocusLeavesArrowsToTheWindow()
{
    openPausedAtStart();
    slider(*window)->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(slider(*window)->hasFocus(), kDeadlineMs);
    QSignalSpy next(button(*window, "pb_next"), &QAbstractButton::clicked);
    press(slider(*window), "Right Right");
    QCOMPARE(next.count(), 2);
    QCOMPARE(Access::currentTimestamp(*window), kStart + 2 * kPeriod);
    // The bar keeps its own End.
    press(slider(*window), "End");
    QCOMPARE(slider(*window)->value(), slider(*window)->maximum());
}

void PlayerKeysTest::noKeysWhileDialogOrMenuIsOpen()
{
    openPausedAtStart();
    // A dialog of the window (not modal) has the keyboard.
    press(window.get(), "Ctrl+I");
    auto* dialog = window->findChild<RecordingInfoDialog*>();
    QVERIFY(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget*>(dialog), kDeadlineMs);
    QVERIFY(QApplication::focusWidget() == nullptr || QApplication::focusWidget()->window() == dialog);
    press(nullptr, "Space Right L Home");
    QVERIFY(!Access::playing(*window));
    QCOMPARE(Access::currentTimestamp(*window), kStart);
    QVERIFY(!button(*window, "pb_loop")->isChecked());
    delete dialog;
    reactivate(window.get());

    // An open menu has it too.
    QMenu* menu = button(*window, "pb_menu_file")->menu();
    menu->popup(window->mapToGlobal(QPoint(20, 40)));
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kDeadlineMs);
    QCOMPARE(QApplication::activePopupWidget(), menu);
    press(nullptr, "Space Right L");
    QVERIFY(!Access::playing(*window));
    QCOMPARE(Access::currentTimestamp(*window), kStart);
    QVERIFY(!button(*window, "pb_loop")->isChecked());
    menu->close();
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kDeadlineMs);

    // And once both are gone the keys work again, where the platform sends them.
    reactivate(window.get());
    press(nullptr, "Right");
    QCOMPARE(Access::currentTimestamp(*window), kStart + kPeriod);
}

void PlayerKeysTest::everyButtonHasAToolTip()
{
    const QList<QPair<QString, QString>> expected = {
        {"pb_play", "Space"}, {"pb_prv", "Left"}, {"pb_next", "Right"},  {"pb_stop", "Home"},
        {"pb_loop", "L"},     {"pb_record", "R"}, {"pb_win_max", "F11"},
    };
    for (const auto& entry : expected) {
        const QString tip = button(*window, qPrintable(entry.first))->toolTip();
        QVERIFY2(tip.contains("(" + entry.second + ")"), qPrintable(entry.first + ": " + tip));
    }
    QCOMPARE(button(*window, "pb_prv")->toolTip(),
             QString("Step back one frame (Left), one second (Shift+Left)"));
    QCOMPARE(button(*window, "pb_play")->toolTip(), QString("Play / pause (Space)"));
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->objectName()));
    }
}

QTEST_MAIN(PlayerKeysTest)
#include "tst_PlayerKeys.moc"
