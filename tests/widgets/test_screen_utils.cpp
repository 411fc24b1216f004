/*
 * Checks the screen helpers against two fixed offscreen screens. It tests the centring arithmetic
 * from a table of areas and window sizes, then the screen chosen for a pointer placed with
 * QCursor::setPos, then a frameless window centred on the screen under the pointer. initTestCase
 * guards the two-screen layout that every expected value is worked out from.
 */
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "widgets/screenUtils.h"

// Runs on the offscreen platform with two screens side by side:
// (0, 0, 1024 x 768) and (1024, 0, 1600 x 900).
class ScreenUtilsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::screens().size(), 2); }

    void centeredPosition_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        // Each expected corner is half the area minus half the window, both halves truncated:
        // 1920/2 - 900/2 = 510 and 1080/2 - 733/2 = 540 - 366 = 174.
        QTest::newRow("even sizes") << QRect(0, 0, 1920, 1080) << QSize(900, 733) << QPoint(510, 174);
        QTest::newRow("odd area, odd window: both halves truncate")
            << QRect(0, 0, 1025, 769) << QSize(901, 701) << QPoint(62, 34);
        QTest::newRow("area away from the origin")
            << QRect(1024, 40, 1600, 860) << QSize(900, 700) << QPoint(1374, 120);
        QTest::newRow("area left of the origin")
            << QRect(-1280, 0, 1280, 1024) << QSize(900, 700) << QPoint(-1090, 162);
        QTest::newRow("window larger than the area")
            << QRect(0, 0, 800, 600) << QSize(1001, 733) << QPoint(-100, -66);
        QTest::newRow("window larger, area not at the origin")
            << QRect(100, 50, 640, 480) << QSize(900, 700) << QPoint(-30, -60);
    }

    void centeredPosition()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        QCOMPARE(::centeredPosition(area, size), expected);
    }

    void screenUnderPointer_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<int>("expected");
        QTest::newRow("first screen") << QPoint(500, 300) << 0;
        QTest::newRow("second screen") << QPoint(1500, 800) << 1;
        QTest::newRow("first pixel of the second screen") << QPoint(1024, 0) << 1;
        QTest::newRow("last pixel of the first screen") << QPoint(1023, 767) << 0;
        // A point on no screen yields index 0, the first screen.
        QTest::newRow("below the first screen, on none") << QPoint(500, 850) << 0;
        QTest::newRow("left of everything") << QPoint(-10, 10) << 0;
    }

    void screenUnderPointer()
    {
        QFETCH(QPoint, pointer);
        QFETCH(int, expected);
        QCursor::setPos(pointer);
        // Confirms that the platform moved the pointer, so a failure below is about the helper and
        // not about setPos.
        QCOMPARE(QCursor::pos(), pointer);
        QCOMPARE(::screenUnderPointer(), expected);
        const QScreen* screen = QGuiApplication::screens().at(expected);
        // true selects the available geometry and false the full geometry of the screen that the
        // index names.
        QCOMPARE(screenRectUnderPointer(true), screen->availableGeometry());
        QCOMPARE(screenRectUnderPointer(false), screen->geometry());
    }

    void centerOnScreen_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("first screen") << QPoint(10, 10) << QSize(900, 733) << QPoint(62, 18);
        QTest::newRow("second screen") << QPoint(2000, 10) << QSize(900, 733) << QPoint(1374, 84);
        QTest::newRow("larger than the first screen")
            << QPoint(10, 10) << QSize(1200, 800) << QPoint(-88, -16);
    }

    void centerOnScreen()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        QCursor::setPos(pointer);
        QWidget window;
        // Without a frame, pos() is the client origin, so it compares directly with the centred
        // point: 1024/2 - 900/2 = 62 and 768/2 - 733/2 = 18.
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.resize(size);
        ::centerOnScreen(&window);
        QCOMPARE(window.pos(), expected);
    }
};

QTEST_MAIN(ScreenUtilsTest)
#include "test_screen_utils.moc"
