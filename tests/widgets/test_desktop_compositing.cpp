#include <QSignalSpy>
#include <QTest>

#include "widgets/DesktopCompositing.h"

// The offscreen platform has no X11 compositing manager selection: it counts
// as a compositing desktop, the way Windows and Wayland do.
class DesktopCompositingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void offscreenComposites()
    {
        QCOMPARE(DesktopCompositing::instance(), DesktopCompositing::instance());
        QVERIFY(DesktopCompositing::instance()->composites());
    }

    // Each change is signalled once; setting the current answer again is no
    // change.
    void signalsChangesOnly()
    {
        DesktopCompositing* compositing = DesktopCompositing::instance();
        QSignalSpy spy(compositing, &DesktopCompositing::compositingChanged);
        compositing->setComposites(true);
        QCOMPARE(spy.count(), 0);
        compositing->setComposites(false);
        compositing->setComposites(false);
        QVERIFY(!compositing->composites());
        compositing->setComposites(true);
        QVERIFY(compositing->composites());
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toBool(), false);
        QCOMPARE(spy.at(1).at(0).toBool(), true);
    }
};

QTEST_MAIN(DesktopCompositingTest)
#include "test_desktop_compositing.moc"
