#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

#include "dialogs/CamerasList.h"
#include "dialogs/InitDialog.h"
#include "widgets/DesktopCompositing.h"

using DialogFactory = std::function<QWidget*()>;
Q_DECLARE_METATYPE(DialogFactory)

// The start-up card and the camera list draw their shadow band and rounded
// corners only while the desktop composites, and follow a compositor that
// starts or stops while they are shown.
class ShadowFrameTest : public QObject {
    Q_OBJECT

private:
    // The start-up card closes itself after two seconds, which a slow machine
    // reaches in the middle of a test: its timer is stopped, so the checks
    // run on a card that is still shown.
    static InitDialog* keptOpen(InitDialog* dialog)
    {
        auto* autoClose = dialog->findChild<QTimer*>("timer_auto_close");
        if (!autoClose) qFatal("the start-up card has no timer_auto_close");
        autoClose->stop();
        return dialog;
    }

    // The band between the window edge and the visible card.
    // `layouts` names the layouts between the window's edge and the card.
    static QMargins band(QWidget& dialog, const QStringList& layouts)
    {
        QMargins margins = dialog.contentsMargins();
        for (const QString& name : layouts) {
            auto* layout = dialog.findChild<QLayout*>(name);
            if (!layout) qFatal("no layout %s", qPrintable(name));
            margins += layout->contentsMargins();
        }
        return margins;
    }

    static QList<QColor> cornerPixels(QWidget& dialog)
    {
        const QImage image = dialog.grab().toImage();
        const int r = image.width() - 1;
        const int b = image.height() - 1;
        return {image.pixelColor(0, 0), image.pixelColor(r, 0), image.pixelColor(0, b),
                image.pixelColor(r, b)};
    }

private Q_SLOTS:
    void cleanup() { DesktopCompositing::instance()->setComposites(true); }

    void followsCompositing_data()
    {
        QTest::addColumn<DialogFactory>("make");
        // The band: the window's own margin plus the default margins of that
        // many layouts (which the style gives, at least 9 px each).
        QTest::addColumn<int>("windowMargin");
        QTest::addColumn<QStringList>("layouts");
        QTest::addColumn<QString>("titleBar");
        QTest::newRow("start-up card") << DialogFactory([] { return keptOpen(new InitDialog(nullptr)); })
                                       << 10 << QStringList{"gridLayout"} << QString("widget");
        QTest::newRow("camera list") << DialogFactory([] {
            orvane::CameraDescription camera;
            camera.serial = "SN-1";
            return new CamerasList({camera}, nullptr);
        }) << 0 << QStringList{"gridLayout_3", "gridLayout_4"}
                                     << QString("widget_title_bar");
    }

    void followsCompositing()
    {
        QFETCH(DialogFactory, make);
        QFETCH(int, windowMargin);
        QFETCH(QStringList, layouts);
        QFETCH(QString, titleBar);
        QVERIFY(DesktopCompositing::instance()->composites());
        std::unique_ptr<QWidget> dialog(make());
        const QMargins composited = band(*dialog, layouts);
        const int b = composited.left();
        QCOMPARE(composited, QMargins(b, b, b, b));
        QVERIFY2(b >= windowMargin + 9 * int(layouts.size()), qPrintable(QString::number(b)));
        dialog->move(200, 150);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

        // Composited: shadow effect, transparent band, translucent corners.
        QVERIFY(qobject_cast<QGraphicsDropShadowEffect*>(dialog->graphicsEffect()));
        for (const QColor& corner : cornerPixels(*dialog))
            QVERIFY2(corner.alpha() < 255, qPrintable(corner.name(QColor::HexArgb)));
        const QRect card = dialog->geometry().marginsRemoved(composited);

        // The compositor stops: a plain opaque rectangle where the card was.
        DesktopCompositing::instance()->setComposites(false);
        QCOMPARE(dialog->graphicsEffect(), nullptr);
        QCOMPARE(band(*dialog, layouts), QMargins());
        // The card stays where it was (its size follows the layout).
        QTRY_COMPARE(dialog->geometry().topLeft(), card.topLeft());
        for (const QColor& corner : cornerPixels(*dialog))
            QVERIFY2(corner.alpha() == 255, qPrintable(corner.name(QColor::HexArgb)));

        // And starts again: everything as before.
        DesktopCompositing::instance()->setComposites(true);
        QVERIFY(qobject_cast<QGraphicsDropShadowEffect*>(dialog->graphicsEffect()));
        QCOMPARE(band(*dialog, layouts), composited);
        QTRY_COMPARE(dialog->geometry().topLeft(), card.topLeft() - QPoint(b, b));
        for (const QColor& corner : cornerPixels(*dialog))
            QVERIFY2(corner.alpha() < 255, qPrintable(corner.name(QColor::HexArgb)));

        // Buttons in the title bar take no keyboard focus.
        auto* bar = dialog->findChild<QWidget*>(titleBar);
        QVERIFY(bar);
        const QList<QAbstractButton*> buttons = bar->findChildren<QAbstractButton*>();
        QVERIFY(!buttons.isEmpty());
        for (QAbstractButton* button : buttons) QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(dialog->isVisible());
    }

    // Built while the desktop does not composite: plain from the start.
    void plainFromTheStart()
    {
        DesktopCompositing::instance()->setComposites(false);
        InitDialog dialog(nullptr);
        keptOpen(&dialog);
        QCOMPARE(dialog.graphicsEffect(), nullptr);
        QCOMPARE(band(dialog, {"gridLayout"}), QMargins());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), QSize(500, 360));
        for (const QColor& corner : cornerPixels(dialog)) QCOMPARE(corner.alpha(), 255);
        QVERIFY(dialog.isVisible());
    }
};

QTEST_MAIN(ShadowFrameTest)
#include "tst_ShadowFrame.moc"
