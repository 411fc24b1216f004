#include <QCursor>
#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "mainwindow/MainWidget.h"
#include "mainwindow/ui_MainWidget.h"
#include "support/MainWidgetAccess.h"
#include "support/ScratchWorkingFolder.h"
#include "tests/mainwindow/framelessEvents.h"
#include "widgets/DesktopCompositing.h"

// Records the mouse events that reach a widget.

using A = MainWidgetAccess;

class MouseLog : public QObject {
public:
    QList<QEvent::Type> types;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseButtonPress)
            types.append(event->type());
        return false;
    }
};

// The maximise/restore toggle: by the title-bar button, by a double click on
// the title bar and by the window manager. One window for the whole program;
// every test leaves it restored.
// Runs on two offscreen screens: (0, 0, 1024 x 768) and (1024, 0, 1600 x 900).
class MaximiseTest : public QObject {
    Q_OBJECT

private:
    ScratchWorkingFolder workDir;
    MainWidget* w = nullptr;
    const QRect normalGeometry{40, 30, 900, 733};

    static QRect availableArea(int screen)
    {
        return QGuiApplication::screens().at(screen)->availableGeometry();
    }

    // The title bar's pixel `offset` from its top-left corner, as the window
    // paints it: the bar's colour at the corner with square corners,
    // something else with rounded ones.
    QColor titleBarPixel(const QPoint& offset = QPoint(0, 0)) const
    {
        const QPoint corner = A::ui(*w)->widget_title_bar->mapTo(w, QPoint(0, 0));
        return w->grab().toImage().pixelColor(corner + offset);
    }
    QColor titleBarCorner() const { return titleBarPixel(); }

    void verifyNormal()
    {
        QCOMPARE(w->geometry(), normalGeometry);
        checkShadowOn(*w);
        if (QTest::currentTestFailed()) return;
        QVERIFY(titleBarCorner() != QColor("#004B6A"));
        QCOMPARE(titleBarPixel(QPoint(300, 20)), QColor("#004B6A"));
        QVERIFY(!w->isMaximized());  // never the toolkit's maximised state
    }

    // No shadow, no margins, four square opaque corners.
    void verifyPlain()
    {
        QCOMPARE(w->graphicsEffect(), nullptr);
        QCOMPARE(w->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(A::ui(*w)->gridLayout_board->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(titleBarCorner(), QColor("#004B6A"));
        QCOMPARE(titleBarPixel(QPoint(w->width() - 1, 0)), QColor("#004B6A"));
        const QImage image = w->grab().toImage();
        QCOMPARE(image.pixelColor(0, image.height() - 1), QColor("#F2F2F2"));
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor("#F2F2F2"));
    }

    void verifyMaximised(int screen)
    {
        QCOMPARE(w->geometry(), availableArea(screen));
        verifyPlain();
        QVERIFY(!w->isMaximized());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QVERIFY(workDir.enter());
        w = new MainWidget;
        w->setGeometry(normalGeometry);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    void cleanup() { DesktopCompositing::instance()->setComposites(true); }

    void cleanupTestCase()
    {
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        delete w;
        workDir.leave();
    }

    void init() { QCursor::setPos(QPoint(200, 200)); }

    void startsNormal() { verifyNormal(); }

    void buttonMaximisesAndRestores()
    {
        A::ui(*w)->pb_win_max->click();
        QVERIFY(A::ui(*w)->pb_win_max->isChecked());
        verifyMaximised(0);
        A::ui(*w)->pb_win_max->click();
        QVERIFY(!A::ui(*w)->pb_win_max->isChecked());
        verifyNormal();
    }

    void maximisesOnTheScreenUnderThePointer_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("screen");
        QTest::newRow("second screen") << QPoint(2000, 500) << 1;
        QTest::newRow("first screen") << QPoint(900, 700) << 0;
        QTest::newRow("no screen: the first") << QPoint(500, 850) << 0;
    }

    void maximisesOnTheScreenUnderThePointer()
    {
        QFETCH(QPoint, pointer);
        QFETCH(int, screen);
        QCursor::setPos(pointer);
        A::ui(*w)->pb_win_max->click();
        verifyMaximised(screen);
        A::ui(*w)->pb_win_max->click();
        verifyNormal();
    }

    // A double click on the title bar works like the button and does not
    // reach the title bar itself.
    void titleBarDoubleClick()
    {
        QWidget* titleBar = A::ui(*w)->widget_title_bar;
        MouseLog log;
        titleBar->installEventFilter(&log);
        // The window's filter must run first, as it does without the log.
        titleBar->removeEventFilter(w);
        titleBar->installEventFilter(w);

        QTest::mouseDClick(titleBar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
        QVERIFY(A::ui(*w)->pb_win_max->isChecked());
        verifyMaximised(0);
        QVERIFY(!log.types.contains(QEvent::MouseButtonDblClick));

        QTest::mouseDClick(A::ui(*w)->widget_title_bar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
        QVERIFY(!A::ui(*w)->pb_win_max->isChecked());
        verifyNormal();
        titleBar->removeEventFilter(&log);
    }

    void doubleClickOutsideTheTitleBarDoesNothing()
    {
        QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 300));
        QTest::mouseDClick(A::ui(*w)->frame_down, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!A::ui(*w)->pb_win_max->isChecked());
        verifyNormal();
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 300));
    }

    // Moving stays live while maximised; restoring still returns to the
    // geometry saved when maximising.
    void moveWhileMaximisedThenRestore()
    {
        A::ui(*w)->pb_win_max->click();
        verifyMaximised(0);
        pressOn(*w, QPoint(300, 20), Qt::LeftButton);
        QVERIFY(A::dragging(*w));
        hoverTo(*w, w->geometry().topLeft() + QPoint(330, 45));
        QCOMPARE(w->geometry(), availableArea(0).translated(30, 25));
        releaseOn(*w, QPoint(300, 20), Qt::LeftButton);
        A::ui(*w)->pb_win_max->click();
        verifyNormal();
    }

    // The geometry saved is the one at the moment of maximising.
    void restoresTheLatestNormalGeometry()
    {
        const QRect moved(120, 60, 950, 760);
        w->setGeometry(moved);
        A::ui(*w)->pb_win_max->click();
        verifyMaximised(0);
        A::ui(*w)->pb_win_max->click();
        QCOMPARE(w->geometry(), moved);
        w->setGeometry(normalGeometry);
        verifyNormal();
    }

    // Maximised by the window manager (its shortcut, menu or edge snapping):
    // the window drops its shadow band and rounded corners, the button shows
    // the maximised state, and its next click restores.
    void windowManagerMaximiseThenButtonRestores()
    {
        w->showMaximized();
        QTRY_VERIFY(w->isMaximized());
        QCOMPARE(w->geometry(), availableArea(0));
        // The layout follows the new margins on its next pass.
        QTRY_COMPARE(A::ui(*w)->widget_center->geometry(), QRect(QPoint(0, 0), w->size()));
        QVERIFY(A::ui(*w)->pb_win_max->isChecked());
        verifyPlain();
        if (QTest::currentTestFailed()) return;

        A::ui(*w)->pb_win_max->click();
        QTRY_VERIFY(!w->isMaximized());
        QVERIFY(!A::ui(*w)->pb_win_max->isChecked());
        verifyNormal();
        if (QTest::currentTestFailed()) return;

        // The button's own toggle still works afterwards.
        A::ui(*w)->pb_win_max->click();
        verifyMaximised(0);
        A::ui(*w)->pb_win_max->click();
        verifyNormal();
    }

    // Restored by the window manager as well.
    void windowManagerMaximiseAndRestore()
    {
        w->showMaximized();
        QTRY_VERIFY(A::ui(*w)->pb_win_max->isChecked());
        w->showNormal();
        QTRY_VERIFY(!A::ui(*w)->pb_win_max->isChecked());
        verifyNormal();
    }

    // Without a compositor the window is a plain rectangle where its visible
    // frame was; maximising and restoring keep it plain; when a compositor
    // starts the shadow band comes back around the same frame.
    void followsTheCompositor()
    {
        const QRect frame = normalGeometry.marginsRemoved(QMargins(19, 19, 19, 19));
        DesktopCompositing::instance()->setComposites(false);
        QCOMPARE(w->geometry(), frame);
        verifyPlain();
        if (QTest::currentTestFailed()) return;

        A::ui(*w)->pb_win_max->click();
        QCOMPARE(w->geometry(), availableArea(0));
        verifyPlain();
        A::ui(*w)->pb_win_max->click();
        QCOMPARE(w->geometry(), frame);
        verifyPlain();
        if (QTest::currentTestFailed()) return;

        DesktopCompositing::instance()->setComposites(true);
        verifyNormal();
    }

    // A compositor that starts or stops while the window is maximised
    // changes nothing until it is restored.
    void compositorChangeWhileMaximised()
    {
        A::ui(*w)->pb_win_max->click();
        DesktopCompositing::instance()->setComposites(false);
        verifyMaximised(0);
        DesktopCompositing::instance()->setComposites(true);
        verifyMaximised(0);
        A::ui(*w)->pb_win_max->click();
        verifyNormal();
    }
};

QTEST_MAIN(MaximiseTest)
#include "test_maximise.moc"
