// What a press arms in a frameless window, and a drag with a held button
// moving it. The offscreen platform has no system move or resize, so these
// are the frame's own moves, the ones every platform falls back to.
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "widgets/FramelessWindowFrame.h"

namespace {

// A window that hands its events to a frame with 10-pixel resize regions and
// a 30-pixel title band to move it by.
class FramedWindow : public QWidget {
public:
    FramedWindow() : frame(this, 10)
    {
        frame.setMoveArea([](const QPoint& p) { return p.y() < 30; });
        setMinimumSize(100, 100);
    }
    FramelessWindowFrame frame;

protected:
    bool event(QEvent* event) override
    {
        frame.handle(event);
        return QWidget::event(event);
    }
};

void send(QWidget& window, QEvent::Type type, const QPoint& local, Qt::MouseButton button)
{
    const QPointF global = QPointF(window.mapToGlobal(local));
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(local), QPointF(local), global,
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

}  // namespace

class FramelessWindowFrameTest : public QObject {
    Q_OBJECT

private slots:
    void pressArms_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("anyButtonMoves");
        QTest::addColumn<int>("region");  // -1: none
        QTest::addColumn<bool>("moves");
        const int left = int(Qt::LeftButton);
        const int right = int(Qt::RightButton);
        QTest::newRow("left edge") << QPoint(5, 100) << left << false << int(FramelessWindowFrame::LeftEdge)
                                   << false;
        QTest::newRow("corner in the title band")
            << QPoint(395, 5) << left << false << int(FramelessWindowFrame::TopRightCorner) << false;
        QTest::newRow("title band") << QPoint(200, 15) << left << false << -1 << true;
        QTest::newRow("outside the title band") << QPoint(200, 150) << left << false << -1 << false;
        QTest::newRow("right button") << QPoint(200, 15) << right << false << -1 << false;
        QTest::newRow("right button, any moves") << QPoint(200, 15) << right << true << -1 << true;
        QTest::newRow("right button, any moves, outside") << QPoint(200, 150) << right << true << -1 << false;
        QTest::newRow("right button on an edge") << QPoint(5, 100) << right << true << -1 << false;
    }

    void pressArms()
    {
        QFETCH(QPoint, at);
        QFETCH(int, button);
        QFETCH(bool, anyButtonMoves);
        QFETCH(int, region);
        QFETCH(bool, moves);
        FramedWindow window;
        window.frame.setAnyButtonMoves(anyButtonMoves);
        window.setGeometry(100, 100, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        send(window, QEvent::MouseButtonPress, at, Qt::MouseButton(button));
        QCOMPARE(window.frame.dragging, moves);
        QCOMPARE(int(window.frame.regionGrabbed.indexOf(true)), region);
        QCOMPARE(window.frame.pressGeometry, window.geometry());

        send(window, QEvent::MouseButtonRelease, at, Qt::MouseButton(button));
        QVERIFY(!window.frame.dragging);
        QVERIFY(!window.frame.regionGrabbed.contains(true));
    }

    // Without hover events the window follows the moves of the held button,
    // and stops at the release.
    void heldButtonDragMovesTheWindow()
    {
        FramedWindow window;
        window.setGeometry(100, 100, 400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint start = window.pos();

        send(window, QEvent::MouseButtonPress, QPoint(200, 15), Qt::LeftButton);
        send(window, QEvent::MouseMove, QPoint(240, 40), Qt::LeftButton);
        QCOMPARE(window.pos(), start + QPoint(40, 25));
        // The pointer is where it was pressed, in the moved window.
        send(window, QEvent::MouseMove, QPoint(200, 15), Qt::LeftButton);
        QCOMPARE(window.pos(), start + QPoint(40, 25));
        send(window, QEvent::MouseButtonRelease, QPoint(200, 15), Qt::LeftButton);
        send(window, QEvent::MouseMove, QPoint(260, 60), Qt::NoButton);
        QCOMPARE(window.pos(), start + QPoint(40, 25));
        QCOMPARE(window.size(), QSize(400, 300));
    }
};

QTEST_MAIN(FramelessWindowFrameTest)
#include "tst_FramelessWindowFrame.moc"
