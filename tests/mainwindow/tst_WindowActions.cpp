// Every command of the main window is one action: the window holds it with
// its keys, its menu lists that same action, and its button shows the
// action's tooltip.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "mainwindow/MainWidget.h"
#include "mainwindow/ui_MainWidget.h"
#include "support/MainWidgetAccess.h"
#include "support/ScratchWorkingFolder.h"

using A = MainWidgetAccess;

// Each test builds its own MainWidget inside a scratch folder that init enters and cleanup leaves,
// and finds the window's commands by the exact text of their actions.
class WindowActionsTest : public QObject {
    Q_OBJECT

private:
    ScratchWorkingFolder workDir;

    // Returns every match rather than the first, so callers can check that a command exists
    // exactly once. Only actions added to the window itself are searched, not those of child
    // widgets.
    static QList<QAction*> named(QWidget& w, const QString& text)
    {
        QList<QAction*> found;
        for (QAction* action : w.actions()) {
            if (action->text() == text) found << action;
        }
        return found;
    }

private Q_SLOTS:
    void init() { QVERIFY(workDir.enter()); }
    void cleanup() { workDir.leave(); }

    void everyCommandIsOneAction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keys");        // NativeText, "; " between keys
        QTest::addColumn<QString>("menuButton");  // the menu listing it, if any
        QTest::addColumn<QString>("button");      // the button it clicks, if any
        QTest::addColumn<bool>("autoRepeat");
        // An empty keys, menuButton or button value skips that check for the row.
        QTest::newRow("open recording") << "Open Recording"
                                        << "Ctrl+O"
                                        << "pb_menu_file"
                                        << "" << false;
        QTest::newRow("open network stream") << "Open Network Stream..."
                                             << "Ctrl+Shift+N"
                                             << "pb_menu_file"
                                             << "" << false;
        QTest::newRow("information") << "Recording information"
                                     << "Ctrl+I"
                                     << "pb_menu_file"
                                     << "" << false;
        QTest::newRow("export frame") << "Export frame..."
                                      << "Ctrl+S"
                                      << "pb_menu_file"
                                      << "" << false;
        QTest::newRow("export video") << "Export video..."
                                      << ""
                                      << "pb_menu_file"
                                      << "" << false;
        QTest::newRow("quit") << "Quit"
                              << "Ctrl+Q"
                              << "pb_menu_file"
                              << "" << false;
        QTest::newRow("open camera") << "Open Camera"
                                     << "Ctrl+Shift+O"
                                     << "pb_menu_device"
                                     << "" << false;
        QTest::newRow("about") << "About us"
                               << ""
                               << "pb_menu_help"
                               << "" << false;
        QTest::newRow("play") << "Play / pause"
                              << "Space"
                              << ""
                              << "pb_play" << false;
        // Only the two frame steps, the two one-second seeks and the two zoom commands repeat
        // while their key is held; every other command fires once per press.
        QTest::newRow("step back") << "Step back one frame"
                                   << "Left"
                                   << ""
                                   << "pb_prv" << true;
        QTest::newRow("step forward") << "Step forward one frame"
                                      << "Right"
                                      << ""
                                      << "pb_next" << true;
        QTest::newRow("back 1 s") << "Back one second"
                                  << "Shift+Left"
                                  << ""
                                  << "" << true;
        QTest::newRow("forward 1 s") << "Forward one second"
                                     << "Shift+Right"
                                     << ""
                                     << "" << true;
        QTest::newRow("slower") << "Slower"
                                << "["
                                << ""
                                << "" << false;
        QTest::newRow("faster") << "Faster"
                                << "]"
                                << ""
                                << "" << false;
        QTest::newRow("stop") << "Stop (back to the start)"
                              << "Home"
                              << ""
                              << "pb_stop" << false;
        QTest::newRow("loop") << "Loop on / off"
                              << "L"
                              << ""
                              << "pb_loop" << false;
        QTest::newRow("record") << "Record / stop recording"
                                << "R"
                                << ""
                                << "pb_record" << false;
        // Two keys, which listToString joins with "; "; the tooltip check looks only at the first
        // of them.
        QTest::newRow("zoom in") << "Zoom in"
                                 << "+; ="
                                 << ""
                                 << "" << true;
        QTest::newRow("zoom out") << "Zoom out"
                                  << "-"
                                  << ""
                                  << "" << true;
        QTest::newRow("fit") << "Fit the image to the view"
                             << "0"
                             << ""
                             << "" << false;
        QTest::newRow("maximise") << "Maximise / restore"
                                  << "F11"
                                  << ""
                                  << "pb_win_max" << false;
    }

    void everyCommandIsOneAction()
    {
        QFETCH(QString, text);
        QFETCH(QString, keys);
        QFETCH(QString, menuButton);
        QFETCH(QString, button);
        QFETCH(bool, autoRepeat);
        MainWidget w;
        const QList<QAction*> found = named(w, text);
        // Exactly one action per text: a missing action or a duplicate both fail here.
        QCOMPARE(found.size(), 1);
        QAction* action = found.first();
        QCOMPARE(QKeySequence::listToString(action->shortcuts(), QKeySequence::NativeText), keys);
        // A WindowShortcut key works anywhere in the window, not only while a particular widget
        // has focus.
        QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
        QCOMPARE(action->autoRepeat(), autoRepeat);
        if (!keys.isEmpty()) {
            // The tooltip must name the primary key in parentheses; for example, Open Recording's
            // tooltip contains "(Ctrl+O)".
            QVERIFY2(
                action->toolTip().contains("(" + action->shortcut().toString(QKeySequence::NativeText) + ")"),
                qPrintable(action->toolTip()));
        }
        if (!menuButton.isEmpty()) {
            // The menu must hold this very action object, not a separate action with the same
            // text.
            QMenu* menu = w.findChild<QPushButton*>(menuButton)->menu();
            QVERIFY(menu->actions().contains(action));
        }
        if (!button.isEmpty()) {
            auto* b = w.findChild<QPushButton*>(button);
            // The button's tooltip equals its action's, so each command shows one tooltip wherever
            // it appears.
            QCOMPARE(b->toolTip(), action->toolTip());
            // The action clicks its button: a disabled one does nothing.
            int clicks = 0;
            connect(b, &QPushButton::clicked, this, [&clicks] { ++clicks; });
            b->setEnabled(false);
            action->trigger();
            QCOMPARE(clicks, 0);
            b->setEnabled(true);
            action->trigger();
            // Once the button is enabled again, a single trigger gives exactly one click.
            QCOMPARE(clicks, 1);
        }
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    // What is open decides which commands are on, for the key, the menu
    // entry and the button alike: the button follows its action.
    void enabledStateFollowsTheSource()
    {
        MainWidget w;
        // The commands expected to be off while a camera is live and on otherwise.
        const QStringList playbackOnly{
            "Step back one frame",      "Step forward one frame", "Back one second", "Forward one second",
            "Stop (back to the start)", "Loop on / off",          "Slower",          "Faster"};
        // For a given live and recording state, checks three things. The commands listed above and
        // their buttons are on exactly when the source is not live. Video export is on only with a
        // recording. Frame export and play/pause stay on in all three states tried.
        const auto check = [&](bool live, bool recording) {
            for (const QString& text : playbackOnly) {
                QVERIFY2(!named(w, text).isEmpty(), qPrintable(text));
                QCOMPARE(named(w, text).first()->isEnabled(), !live);
            }
            for (const char* name : {"pb_loop", "pb_next", "pb_prv", "pb_stop"})
                QCOMPARE(w.findChild<QPushButton*>(name)->isEnabled(), !live);
            QCOMPARE(named(w, "Export video...").first()->isEnabled(), recording);
            QVERIFY(named(w, "Export frame...").first()->isEnabled());
            QVERIFY(named(w, "Play / pause").first()->isEnabled());
        };
        // A fresh window has no source: it is neither live nor playing a recording.
        check(false, false);
        // Sets the source mode and then emits the layout signal, the order that
        // destroyedWhileStreaming's window reaches through startOpenedCamera is not assumed here;
        // each step is applied explicitly.
        A::setSourceMode(w, MainWidget::kLiveCamera);
        emit w.setShowCameraLiveUI(true);
        check(true, false);
        A::setSourceMode(w, MainWidget::kRecording);
        emit w.setShowCameraLiveUI(false);
        // Moving from live to a recording turns the playback commands back on and, because a
        // recording is now open, video export as well.
        check(false, true);
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }
};

QTEST_MAIN(WindowActionsTest)
#include "tst_WindowActions.moc"
