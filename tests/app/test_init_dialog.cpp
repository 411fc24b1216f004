#include <QElapsedTimer>
#include <QGraphicsDropShadowEffect>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "dialogs/InitDialog.h"

namespace {

// Far past the dialog's two seconds, for a machine that runs a sanitizer
// build next to other work; the waits end as soon as the dialog closes.
constexpr int kDeadlineMs = 60000;

}  // namespace

class InitDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void framelessCardWithShadow()
    {
        InitDialog dialog(nullptr);
        QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(dialog.windowType(), Qt::Window);
        QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
        auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(dialog.graphicsEffect());
        QVERIFY(shadow);
        QCOMPARE(shadow->offset(), QPointF(0, 0));
        QCOMPARE(shadow->color(), QColor("#444444"));
        QCOMPARE(shadow->blurRadius(), 30.0);
        QCOMPARE(dialog.contentsMargins(), QMargins(10, 10, 10, 10));
        auto* card = dialog.findChild<QWidget*>("frame");
        QVERIFY(card);
        QCOMPARE(card->minimumSize(), QSize(500, 360));
        QCOMPARE(card->maximumSize(), QSize(500, 360));
    }

    void closesItselfAfterTwoSeconds()
    {
        QElapsedTimer sinceConstruction;
        sinceConstruction.start();
        InitDialog dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kDeadlineMs);
        // A 2000 ms timer of the default (coarse) type may fire up to 5 % early.
        QVERIFY2(sinceConstruction.elapsed() >= 1900,
                 qPrintable(QString::number(sinceConstruction.elapsed())));
    }

    void execReturnsWhenTheTimerCloses()
    {
        InitDialog dialog(nullptr);
        QElapsedTimer timer;
        timer.start();
        bool watchdogFired = false;
        QTimer::singleShot(kDeadlineMs, &dialog, [&]() {
            watchdogFired = true;
            dialog.reject();
        });
        dialog.exec();
        QVERIFY(!watchdogFired);
        QVERIFY2(timer.elapsed() >= 1900, qPrintable(QString::number(timer.elapsed())));
    }

    void closeButtonClosesAtOnce()
    {
        InitDialog dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* closeButton = dialog.findChild<QToolButton*>("btn_close");
        QVERIFY(closeButton);
        auto* autoClose = dialog.findChild<QTimer*>("timer_auto_close");
        QVERIFY(autoClose);
        QSignalSpy autoClosed(autoClose, &QTimer::timeout);
        QTest::mouseClick(closeButton, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // The pending timer later closes the hidden dialog again: no effect,
        // and the dialog can still be shown.
        QVERIFY(autoClosed.wait(kDeadlineMs));
        QVERIFY(!dialog.isVisible());
        dialog.show();
        QVERIFY(dialog.isVisible());
    }

    void closeButtonEndsTheModalLoop()
    {
        InitDialog dialog(nullptr);
        // Timers fire in the order they fall due, however slowly the machine
        // runs: the loop must end with the click, before the fallback (and
        // long before the dialog's own two seconds).
        bool clicked = false;
        bool fallbackFired = false;
        QTimer::singleShot(100, &dialog, [&]() {
            clicked = true;
            QTest::mouseClick(dialog.findChild<QToolButton*>("btn_close"), Qt::LeftButton);
        });
        QTimer::singleShot(1000, &dialog, [&]() {
            fallbackFired = true;
            dialog.close();
        });
        dialog.exec();
        QVERIFY(clicked);
        QVERIFY(!fallbackFired);
    }
};

QTEST_MAIN(InitDialogTest)
#include "test_init_dialog.moc"
