/*
 * Drives a MainWidget with synthesised hover, press and release events and checks how the
 * frameless window moves, resizes from its eight border regions, sets cursor shapes, takes focus
 * and reacts to desktop compositing. init builds a fresh window for every test function and data
 * row. cleanup switches compositing back on and then deletes the window, because that flag is
 * process-wide and the window reads it when built. The window's private state is read and set
 * through MainWidgetAccess. Most tests show the window at a fixed global rectangle, so a global
 * pointer position is its top-left plus a window-local offset.
 */
#include <QDir>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <QApplication>
#include <QMenu>

#include "mainwindow/MainWidget.h"
#include "mainwindow/ui_MainWidget.h"
#include "support/MainWidgetAccess.h"
#include "support/ScratchWorkingFolder.h"
#include "tests/mainwindow/framelessEvents.h"
#include "widgets/DesktopCompositing.h"
#include "widgets/applyFramelessFlags.h"

// Moving and resizing the frameless main window with the pointer. The
// maximise toggle keeps process-wide state and is tested in its own program.

using A = MainWidgetAccess;

class FramelessTest : public QObject {
    Q_OBJECT

private:
    // Entered once for the whole run and left at the end; every window of the run is built and
    // deleted inside it.
    ScratchWorkingFolder workDir;
    MainWidget* w = nullptr;

    // Index of the first region that contains `p`, or -1.
    int regionAt(const QPoint& p) const
    {
        // Rects are tested in index order and the first hit wins; the indices are 0 left, 1 right,
        // 2 top, 3 bottom edge, then 4 to 7 the top-left, top-right, bottom-left and bottom-right
        // corners, as regionRects_data shows.
        for (int i = 0; i < A::regionRects(*w).size(); ++i) {
            if (A::regionRects(*w)[i].contains(p)) return i;
        }
        return -1;
    }

    // Number of regions armed by a press; a left press inside one region arms exactly that one.
    int grabbedCount() const { return int(A::regionGrabbed(*w).count(true)); }

    void showAt(const QRect& geometry)
    {
        w->setGeometry(geometry);
        w->show();
        // Waiting for exposure lets the first resize event fill the regions; the geometry check
        // fails early if the platform placed or sized the window otherwise.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->geometry(), geometry);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(workDir.enter()); }

    void cleanupTestCase() { workDir.leave(); }

    void init() { w = new MainWidget; }

    void cleanup()
    {
        // Restored before the delete so the next test's window is built with compositing on.
        DesktopCompositing::instance()->setComposites(true);
        // The destructor prints this debug line; it must be expected before the delete, and a
        // destructor that stops printing it fails the test.
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        delete w;
        w = nullptr;
    }

    void stateAfterConstruction()
    {
        // 18 is the border width b used by the region tables, 10 the shadow margin, the same width
        // checkShadowOn expects of the window's margins.
        QCOMPARE(A::resizeBorder(*w), 18);
        QCOMPARE(A::shadowMargin(*w), 10);
        QVERIFY(A::moveByDrag(*w));
        QVERIFY(A::resizeByEdges(*w));
        QVERIFY(!A::dragging(*w));
        QCOMPARE(A::pressPos(*w), QPoint(0, 0));
        QCOMPARE(A::pressGeometry(*w), QRect(0, 0, 0, 0));
        QCOMPARE(A::regionGrabbed(*w), QList<bool>(8, false));
        // Regions are filled by the first resize event, when the window shows.
        QCOMPARE(A::regionRects(*w), QList<QRect>(8, QRect(0, 0, 0, 0)));

        checkShadowOn(*w);
        // A failed check inside the helper returns only from the helper, so the test stops here
        // itself.
        if (QTest::currentTestFailed()) return;
        QCOMPARE(w->windowFlags(), Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                                       Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    }

    void pressBeforeFirstShowCanOnlyMove()
    {
        // Before the first show all eight rects are empty, so no region contains the press and the
        // left press can only arm a move.
        pressOn(*w, QPoint(2, 2), Qt::LeftButton);
        QVERIFY(A::dragging(*w));
        QCOMPARE(grabbedCount(), 0);
    }

    void applyFramelessFlags_data()
    {
        QTest::addColumn<bool>("asTool");
        QTest::addColumn<bool>("stayOnTop");
        QTest::addColumn<bool>("withSystemMenu");
        QTest::addColumn<int>("expected");
        // asTool picks Qt::Tool instead of Qt::Window, stayOnTop adds WindowStaysOnTopHint and
        // withSystemMenu adds the menu, minimise and maximise hints, all on top of the frameless
        // hint.
        const int frameless = int(Qt::FramelessWindowHint);
        const int systemMenu =
            int(Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
        QTest::newRow("plain") << false << false << false << (int(Qt::Window) | frameless);
        QTest::newRow("tool") << true << false << false << (int(Qt::Tool) | frameless);
        QTest::newRow("on top") << false << true << false
                                << (int(Qt::Window) | frameless | int(Qt::WindowStaysOnTopHint));
        QTest::newRow("system menu") << false << false << true << (int(Qt::Window) | frameless | systemMenu);
        QTest::newRow("all") << true << true << true
                             << (int(Qt::Tool) | frameless | int(Qt::WindowStaysOnTopHint) | systemMenu);
    }

    void applyFramelessFlags()
    {
        QFETCH(bool, asTool);
        QFETCH(bool, stayOnTop);
        QFETCH(bool, withSystemMenu);
        QFETCH(int, expected);
        QWidget widget;
        widget.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);  // replaced, not kept
        ::applyFramelessFlags(&widget, asTool, stayOnTop, withSystemMenu);
        QCOMPARE(int(widget.windowFlags()), expected);
        // Qt::Tool still counts as a window, so isWindow holds for every row.
        QVERIFY(widget.isWindow());
    }

    // Points against the eight regions for two window sizes; b = 18.
    void regionRects_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("expected");
        // With b = 18 on 900 x 733 the left edge covers x 0 to 17 and y 18 to 714 (733 - 18 - 1),
        // the top edge x 18 to 881, and each corner is an 18 x 18 square; the rows probe each
        // boundary from both sides.
        const struct {
            const char* name;
            QPoint point900;  // for 900 x 733
            int region;
        } rows[] = {
            {"LeftEdge inside", {5, 300}, 0},
            {"LeftEdge first row", {0, 18}, 0},
            {"LeftEdge last point", {17, 714}, 0},
            {"right of LeftEdge", {18, 300}, -1},
            {"RightEdge inside", {890, 300}, 1},
            {"RightEdge first column", {882, 300}, 1},
            {"RightEdge last point", {899, 714}, 1},
            {"left of RightEdge", {881, 300}, -1},
            {"TopEdge inside", {450, 5}, 2},
            {"TopEdge first point", {18, 0}, 2},
            {"TopEdge last point", {881, 17}, 2},
            {"below TopEdge", {450, 18}, -1},
            {"BottomEdge inside", {450, 725}, 3},
            {"BottomEdge first point", {18, 715}, 3},
            {"above BottomEdge", {450, 714}, -1},
            {"TopLeftCorner origin", {0, 0}, 4},
            {"TopLeftCorner last point", {17, 17}, 4},
            {"TopRightCorner", {882, 0}, 5},
            {"TopRightCorner last point", {899, 17}, 5},
            {"BottomLeftCorner", {0, 715}, 6},
            {"BottomLeftCorner last point", {17, 732}, 6},
            {"BottomRightCorner", {882, 715}, 7},
            {"BottomRightCorner last point", {899, 732}, 7},
            {"centre", {450, 366}, -1},
            {"just outside the window", {900, 300}, -1},
            {"just below the window", {450, 733}, -1},
        };
        for (const auto& row : rows) {
            QTest::addRow("900x733 %s", row.name) << QSize(900, 733) << row.point900 << row.region;
            // The same point relative to the right and bottom edges of a
            // window 100 wider and 67 higher.
            QPoint moved = row.point900;
            // Points in the right half move 100 and points in the lower half 67, so their distance
            // to the far edge is kept: RightEdge last point (899, 714) becomes (999, 781), that is
            // 1000 - 1 and 800 - 18 - 1.
            if (moved.x() >= 450) moved.rx() += 100;
            if (moved.y() >= 366) moved.ry() += 67;
            QTest::addRow("1000x800 %s", row.name) << QSize(1000, 800) << moved << row.region;
        }
    }

    void regionRects()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, point);
        QFETCH(int, expected);
        showAt(QRect(QPoint(40, 30), QSize(900, 733)));
        // Shown at 900 x 733 first, then resized, so the rects under test come from a resize of a
        // visible window.
        w->resize(size);
        QCOMPARE(w->size(), size);
        QCOMPARE(regionAt(point), expected);
    }

    void cursorShape_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("shape");
        QTest::newRow("LeftEdge") << QPoint(5, 300) << int(Qt::SizeHorCursor);
        QTest::newRow("RightEdge") << QPoint(890, 300) << int(Qt::SizeHorCursor);
        QTest::newRow("TopEdge") << QPoint(450, 5) << int(Qt::SizeVerCursor);
        QTest::newRow("BottomEdge") << QPoint(450, 725) << int(Qt::SizeVerCursor);
        // Edges give horizontal or vertical shapes; top-left and bottom-right share one diagonal,
        // top-right and bottom-left the other.
        QTest::newRow("TopLeftCorner") << QPoint(5, 5) << int(Qt::SizeFDiagCursor);
        QTest::newRow("TopRightCorner") << QPoint(890, 5) << int(Qt::SizeBDiagCursor);
        QTest::newRow("BottomLeftCorner") << QPoint(5, 725) << int(Qt::SizeBDiagCursor);
        QTest::newRow("BottomRightCorner") << QPoint(890, 725) << int(Qt::SizeFDiagCursor);
        QTest::newRow("inside the frame") << QPoint(450, 300) << int(Qt::ArrowCursor);
    }

    void cursorShape()
    {
        QFETCH(QPoint, point);
        QFETCH(int, shape);
        showAt(QRect(100, 100, 900, 733));
        // A shape no hover would pick, so every row proves the hover set the cursor, including the
        // arrow inside the frame.
        w->setCursor(Qt::WaitCursor);
        hoverAt(*w, point);
        QCOMPARE(int(w->cursor().shape()), shape);
    }

    void cursorUntouchedWithoutEdgeResizing()
    {
        showAt(QRect(100, 100, 900, 733));
        // The accessor hands out the flag itself, so this turns edge resizing off for this window
        // only.
        A::resizeByEdges(*w) = false;
        w->setCursor(Qt::WaitCursor);
        hoverAt(*w, QPoint(5, 300));
        QCOMPARE(w->cursor().shape(), Qt::WaitCursor);
    }

    // A left press on the title bar's empty area reaches the window and arms
    // a move; the window then follows the pointer exactly.
    void moveByDrag()
    {
        showAt(QRect(100, 100, 900, 733));
        const QPoint onTitleBar(300, 20);  // between the menu buttons and the window buttons
        QVERIFY(A::ui(*w)->widget_title_bar->rect().contains(onTitleBar));
        QWidget* target = A::ui(*w)->widget_title_bar;
        // No child widget lies under the point, so nothing on the title bar takes the press before
        // it reaches the window.
        QCOMPARE(target->childAt(onTitleBar), nullptr);
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, onTitleBar);
        QVERIFY(A::dragging(*w));
        QCOMPARE(grabbedCount(), 0);
        // The press position is kept in window coordinates, not title-bar coordinates.
        QCOMPARE(A::pressPos(*w), target->mapTo(w, onTitleBar));

        const QPoint pressGlobal = w->geometry().topLeft() + A::pressPos(*w);
        const QPoint steps[] = {{7, 3}, {30, -12}, {-45, 60}, {120, 80}};
        for (const QPoint& offset : steps) {
            hoverTo(*w, pressGlobal + offset);
            // Only the offset from the press counts: (7, 3) puts the top-left at (107, 103) and
            // the size never changes.
            QCOMPARE(w->geometry(), QRect(QPoint(100, 100) + offset, QSize(900, 733)));
        }

        releaseOn(*w, A::pressPos(*w), Qt::LeftButton);
        QVERIFY(!A::dragging(*w));
        const QRect afterRelease = w->geometry();
        hoverTo(*w, pressGlobal + QPoint(200, 200));
        // Once released, the same pointer motion leaves the window where it is.
        QCOMPARE(w->geometry(), afterRelease);
    }

    void moveDisabled()
    {
        showAt(QRect(100, 100, 900, 733));
        A::moveByDrag(*w) = false;
        pressOn(*w, QPoint(300, 30), Qt::LeftButton);
        QVERIFY(A::dragging(*w));  // armed all the same; only the hover move is skipped
        hoverAt(*w, QPoint(350, 80));
        QCOMPARE(w->geometry(), QRect(100, 100, 900, 733));
    }

    void rightEdgeDragOutward()
    {
        showAt(QRect(100, 100, 900, 733));
        pressOn(*w, QPoint(890, 300), Qt::LeftButton);
        // A press 10 pixels inside the right border grabs only region 1 and arms no move; the
        // geometry at the press is kept as the base of the resize.
        QCOMPARE(A::regionGrabbed(*w), (QList<bool>{false, true, false, false, false, false, false, false}));
        QVERIFY(!A::dragging(*w));
        QCOMPARE(A::pressGeometry(*w), QRect(100, 100, 900, 733));

        hoverTo(*w, QPoint(100 + 890 + 50, 100 + 300));
        // Pointer 50 to the right of the press: width 900 + 50.
        QCOMPARE(w->geometry(), QRect(100, 100, 950, 733));
        // Vertical pointer movement does not change a horizontal edge drag.
        hoverTo(*w, QPoint(100 + 890 + 20, 100 + 340));
        // Width follows the total offset from the press, not the last step: +20 gives 920 after
        // 950.
        QCOMPARE(w->geometry(), QRect(100, 100, 920, 733));
    }

    // Edge drags, each from the middle of its region by (+40, +30) or
    // (-40, -30) outward; `expected` is the geometry after one hover move.
    void edgeDrags_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QRect>("expected");
        // Window at (100, 100), 950 x 760.
        QTest::newRow("LeftEdge outward") << QPoint(9, 380) << QPoint(-40, 0) << QRect(60, 100, 990, 760);
        // Press points lie in the middle of each region, 9 pixels in from the border (b / 2); each
        // row's result is the start rectangle grown by the delta on the dragged sides.
        QTest::newRow("TopEdge outward") << QPoint(475, 9) << QPoint(0, -30) << QRect(100, 70, 950, 790);
        QTest::newRow("BottomEdge outward") << QPoint(475, 750) << QPoint(0, 30) << QRect(100, 100, 950, 790);
        QTest::newRow("TopLeftCorner outward") << QPoint(9, 9) << QPoint(-40, -30) << QRect(60, 70, 990, 790);
        QTest::newRow("TopRightCorner outward")
            << QPoint(940, 9) << QPoint(40, -30) << QRect(100, 70, 990, 790);
        QTest::newRow("BottomLeftCorner outward")
            << QPoint(9, 750) << QPoint(-40, 30) << QRect(60, 100, 990, 790);
        QTest::newRow("BottomRightCorner outward")
            << QPoint(940, 750) << QPoint(40, 30) << QRect(100, 100, 990, 790);
        // A top drag of +70 would leave 760 - 70 = 690 of height, below the minimum, so the window
        // keeps its shown geometry.
        QTest::newRow("TopEdge below the minimum height")
            << QPoint(475, 9) << QPoint(0, 70) << QRect(100, 100, 950, 760);
        // A corner whose width or height fails its minimum test changes only
        // the other dimension; the opposite edges stay where they are.
        QTest::newRow("TopLeftCorner: width too small, height fine")
            << QPoint(9, 9) << QPoint(60, -30) << QRect(100, 70, 950, 790);
        // In the row above, width 950 - 60 = 890 is under the 900 minimum seen in
        // leftEdgeStopsAtMinimumWidth, so only top and height change; in this row, height 690 is
        // refused, so only left and width change.
        QTest::newRow("TopLeftCorner: height too small, width fine")
            << QPoint(9, 9) << QPoint(-40, 70) << QRect(60, 100, 990, 760);
        QTest::newRow("BottomLeftCorner: width too small, height fine")
            << QPoint(9, 750) << QPoint(60, 30) << QRect(100, 100, 950, 790);
    }

    void edgeDrags()
    {
        QFETCH(QPoint, press);
        QFETCH(QPoint, delta);
        QFETCH(QRect, expected);
        showAt(QRect(100, 100, 950, 760));
        pressOn(*w, press, Qt::LeftButton);
        // Exactly one region armed, which confirms each press point fell inside a border region.
        QCOMPARE(grabbedCount(), 1);
        // Global pointer = window top-left + press point + delta; one hover move only.
        hoverTo(*w, QPoint(100, 100) + press + delta);
        QCOMPARE(w->geometry(), expected);
    }

    // Below the minimum width the left edge stops without clamping and
    // resumes once the width is back at the minimum or above.
    void leftEdgeStopsAtMinimumWidth()
    {
        showAt(QRect(100, 100, 950, 733));
        const QPoint press(5, 300);
        pressOn(*w, press, Qt::LeftButton);
        QCOMPARE(A::regionGrabbed(*w).indexOf(true), 0);
        const int pointerY = 100 + 300;

        // Each step is measured from the press: pointer 40 right gives left 140 and width 950 -
        // 40.
        hoverTo(*w, QPoint(100 + 5 + 40, pointerY));  // width 910
        QCOMPARE(w->geometry(), QRect(140, 100, 910, 733));

        hoverTo(*w, QPoint(100 + 5 + 70, pointerY));  // would be 880: unchanged
        // Refused steps leave the last accepted geometry as is; the width is not clamped to 900.
        QCOMPARE(w->geometry(), QRect(140, 100, 910, 733));

        hoverTo(*w, QPoint(100 + 5 + 51, pointerY));  // would be 899: unchanged
        QCOMPARE(w->geometry(), QRect(140, 100, 910, 733));

        hoverTo(*w, QPoint(100 + 5 + 50, pointerY));  // exactly 900: resumes
        // The minimum itself is accepted, so 900 is allowed and 899 is not.
        QCOMPARE(w->geometry(), QRect(150, 100, 900, 733));

        hoverTo(*w, QPoint(100 + 5 + 20, pointerY));  // back outward
        QCOMPARE(w->geometry(), QRect(120, 100, 930, 733));
    }

    void rightPressArmsNothing()
    {
        showAt(QRect(100, 100, 900, 733));
        pressOn(*w, QPoint(890, 300), Qt::RightButton);
        // A right press still records the press position and the geometry, though it arms neither
        // a move nor a region.
        QCOMPARE(A::pressPos(*w), QPoint(890, 300));
        QCOMPARE(A::pressGeometry(*w), QRect(100, 100, 900, 733));
        QCOMPARE(grabbedCount(), 0);
        QVERIFY(!A::dragging(*w));
        hoverTo(*w, QPoint(100 + 890 + 50, 100 + 330));
        // Nothing armed, so a hover past the former edge does not resize.
        QCOMPARE(w->geometry(), QRect(100, 100, 900, 733));

        // It overwrites the position of an earlier left press.
        pressOn(*w, QPoint(300, 30), Qt::LeftButton);
        QVERIFY(A::dragging(*w));
        pressOn(*w, QPoint(310, 40), Qt::RightButton);
        QCOMPARE(A::pressPos(*w), QPoint(310, 40));
        // The move armed by the left press stays armed.
        QVERIFY(A::dragging(*w));
    }

    void releaseClearsEverything_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<int>("releaseButton");
        QTest::newRow("move, left release") << QPoint(300, 30) << int(Qt::LeftButton);
        QTest::newRow("region, left release") << QPoint(890, 300) << int(Qt::LeftButton);
        // The rows cover a move press and region presses, released with the left, right or middle
        // button; each release clears the state.
        QTest::newRow("region, right release") << QPoint(5, 5) << int(Qt::RightButton);
        QTest::newRow("move, middle release") << QPoint(300, 30) << int(Qt::MiddleButton);
    }

    void releaseClearsEverything()
    {
        QFETCH(QPoint, press);
        QFETCH(int, releaseButton);
        showAt(QRect(100, 100, 900, 733));
        pressOn(*w, press, Qt::LeftButton);
        // A hover at the press point keeps the geometry; the release must leave the arrow cursor
        // whatever the hover did.
        hoverAt(*w, press);
        QVERIFY(A::dragging(*w) || grabbedCount() == 1);
        releaseOn(*w, press, Qt::MouseButton(releaseButton));
        QVERIFY(!A::dragging(*w));
        QCOMPARE(grabbedCount(), 0);
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
        hoverAt(*w, press + QPoint(40, 40));
        // With nothing armed, a later hover 40 pixels away moves and resizes nothing.
        QCOMPARE(w->geometry(), QRect(100, 100, 900, 733));
    }

    // The same drag with pointer events through the platform: the toolkit
    // turns the mouse moves into hover moves of the window.
    void moveByPlatformPointer()
    {
        showAt(QRect(100, 100, 900, 733));
        QWidget* titleBar = A::ui(*w)->widget_title_bar;
        const QPoint onTitleBar(300, 20);
        QTest::mousePress(titleBar, Qt::LeftButton, Qt::NoModifier, onTitleBar);
        QVERIFY(A::dragging(*w));
        const QPoint pressGlobal = titleBar->mapToGlobal(onTitleBar);
        const QPoint steps[] = {{10, 5}, {25, 40}};
        for (const QPoint& offset : steps) {
            // The move goes through the platform and reaches the window later as a hover move,
            // hence the retrying compare.
            QTest::mouseMove(w, w->mapFromGlobal(pressGlobal + offset));
            QTRY_COMPARE(w->geometry(), QRect(QPoint(100, 100) + offset, QSize(900, 733)));
        }
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, w->mapFromGlobal(pressGlobal + steps[1]));
        QVERIFY(!A::dragging(*w));
    }

    void minimiseButton()
    {
        showAt(QRect(100, 100, 900, 733));
        A::ui(*w)->pb_win_min->click();
        // The check retries until the window reports minimised or the wait times out.
        QTRY_VERIFY(w->isMinimized());
    }

    // The close button hides the window; as the last visible window it ends
    // the event loop with exit code 0.
    void closeButtonEndsTheEventLoop()
    {
        showAt(QRect(100, 100, 900, 733));
        // The click is queued to run once exec has started, so the event loop it ends is the one
        // under test.
        QTimer::singleShot(0, w, [this]() { A::ui(*w)->pb_win_close->click(); });
        QTimer::singleShot(5000, qApp, []() { QCoreApplication::exit(2); });  // watchdog
        // 0 comes from the event loop ending as the last window closes; the watchdog's 2 turns a
        // hang into a failed compare.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!w->isVisible());
    }

    // Title-bar buttons are clicked, not focused: none of them takes the
    // focus when the window opens, by Tab or by a click, so none shows a
    // focus frame. Buttons outside the title bar keep theirs.
    void titleBarButtonsTakeNoFocus()
    {
        const QList<QPushButton*> titleButtons = {A::ui(*w)->pb_menu_file, A::ui(*w)->pb_menu_device,
                                                  A::ui(*w)->pb_menu_help, A::ui(*w)->pb_win_min,
                                                  A::ui(*w)->pb_win_max,   A::ui(*w)->pb_win_close};
        // Every push button on the title bar must be in the list, so a new one without NoFocus
        // cannot slip past.
        QCOMPARE(A::ui(*w)->widget_title_bar->findChildren<QPushButton*>().size(), titleButtons.size());
        for (QPushButton* button : titleButtons) QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        // A button outside the title bar keeps its strong focus as the contrast.
        QCOMPARE(A::ui(*w)->pb_play->focusPolicy(), Qt::StrongFocus);

        showAt(QRect(40, 30, 900, 733));
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Twelve Tab presses walk the focus chain; before each, the focus holder must not be a
        // title-bar button, and with no focus holder the key goes to the window.
        for (int i = 0; i < 12; ++i) {
            QVERIFY2(!titleButtons.contains(QApplication::focusWidget()),
                     qPrintable(QApplication::focusWidget()->objectName()));
            QTest::keyClick(
                QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(w),
                Qt::Key_Tab);
        }
        QVERIFY(!titleButtons.contains(QApplication::focusWidget()));
    }

    // The menus' rounded lower corners are translucent only where the
    // desktop composites; elsewhere the menus are square and opaque.
    void menusFollowCompositing()
    {
        const QList<QMenu*> menus = {A::fileMenu(*w), A::deviceMenu(*w), A::helpMenu(*w)};
        QStringList rounded;
        for (QMenu* menu : menus) {
            // The compositing style, kept to compare after restoring.
            QVERIFY(menu->styleSheet().contains("border-bottom-left-radius:5px"));
            rounded.append(menu->styleSheet());
        }
        DesktopCompositing::instance()->setComposites(false);
        for (QMenu* menu : menus) {
            QVERIFY(!menu->styleSheet().contains("radius:5px"));
            QVERIFY(menu->styleSheet().contains("border-bottom-left-radius:0px"));
            // Sized before grabbing so the image holds the menu's full rect; both bottom corner
            // pixels must be fully opaque.
            menu->adjustSize();
            const QImage image = menu->grab().toImage();
            QCOMPARE(image.pixelColor(0, image.height() - 1).alpha(), 255);
            QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1).alpha(), 255);
        }
        DesktopCompositing::instance()->setComposites(true);
        // Switching back restores each menu's exact earlier style sheet.
        for (int i = 0; i < menus.size(); ++i) QCOMPARE(menus[i]->styleSheet(), rounded[i]);
        const QImage image = A::fileMenu(*w)->grab().toImage();
        // The bottom-left pixel is translucent again once the rounded corner returns.
        QVERIFY(image.pixelColor(0, image.height() - 1).alpha() < 255);
    }

    // Built while the desktop does not composite: plain from the start, the
    // visible frame filling the window to its last pixel.
    void builtWithoutCompositorIsPlain()
    {
        // The window reads the compositing state when built, so the one from init is replaced;
        // cleanup deletes this one and switches compositing back on.
        delete w;
        DesktopCompositing::instance()->setComposites(false);
        w = new MainWidget;
        QCOMPARE(w->graphicsEffect(), nullptr);
        QCOMPARE(w->contentsMargins(), QMargins());
        QCOMPARE(A::ui(*w)->gridLayout_board->contentsMargins(), QMargins());
        QCOMPARE(w->minimumSize(), QSize(862, 662));
        showAt(QRect(40, 30, 900, 733));
        const QImage image = w->grab().toImage();
        // The four corners and the four edge midpoints of the grab are all opaque, so the frame
        // reaches every border of the window.
        for (const QPoint& p : {QPoint(0, 0), QPoint(899, 0), QPoint(0, 732), QPoint(899, 732),
                                QPoint(450, 0), QPoint(0, 400), QPoint(899, 400), QPoint(450, 732)})
            QVERIFY2(image.pixelColor(p).alpha() == 255,
                     qPrintable(QString("(%1, %2)").arg(p.x()).arg(p.y())));
    }
};

QTEST_MAIN(FramelessTest)
#include "test_frameless.moc"
