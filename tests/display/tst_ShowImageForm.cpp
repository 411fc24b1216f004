/*
 * Tests the image view and caption bar of ShowImageForm on real, shown windows: wheel zoom and its
 * limits, refitting on double-click, the caption texts and serial elision, pixmap replacement, and
 * the bar's width against the fitted image. Zoom is read two ways: scaleFactor() relative to the
 * fit, and the transform's m11, which the tests require to equal the fitted scale times
 * scaleFactor. Each test builds and shows its own form before measuring, because fitting and
 * layout follow the exposed window's size. Widgets are found by object name, so renaming them in
 * the form breaks these tests.
 */
#include <QtTest>

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QWheelEvent>

#include "display/CustomGraphicsView.h"
#include "display/ShowImageForm.h"

namespace {

// Sends one wheel notch to the centre of the viewport, which is the widget that receives wheel
// events; 120 in angleDelta is one notch.
void wheel(CustomGraphicsView* view, QPoint angleDelta)
{
    QWidget* viewport = view->viewport();
    const QPointF pos(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(pos, viewport->mapToGlobal(pos), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Cleared before sending, so the check after it shows that the view itself accepted the event.
    event.setAccepted(false);
    QCoreApplication::sendEvent(viewport, &event);
    QVERIFY(event.isAccepted());
}

// Looks a label up by its object name; findChild gives nullptr when no child has that name.
QLabel* label(ShowImageForm& form, const char* name)
{
    return form.findChild<QLabel*>(name);
}

}  // namespace

class TestShowImageForm : public QObject {
    Q_OBJECT

private:
    // A shown form at a fixed size; the view is freshly fitted.
    void showForm(ShowImageForm& form)
    {
        // Every test shows the form at the same size, so each starts from the same fitted scale.
        form.resize(900, 560);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

private slots:
    void zoomStopsAtItsLimits()
    {
        ShowImageForm form;
        showForm(form);
        CustomGraphicsView* view = form.graphicsView();
        // The fitted scale: all zoom is measured against it.
        const double fitted = view->transform().m11();

        // 42 steps in are taken (the last from about 49.79 to about 54.76).
        for (int i = 0; i < 42; ++i) wheel(view, QPoint(0, 120));
        // Each notch in multiplies by 1.1: 1.1^41 is about 49.79 and 1.1^42 about 54.76, and the
        // 43rd notch (to about 60.24) is refused.
        QVERIFY(qAbs(view->scaleFactor() - 54.7636) < 1e-3);
        // The transform's scale stays the fitted scale times scaleFactor.
        QVERIFY(qAbs(view->transform().m11() / fitted - view->scaleFactor()) < 1e-6);
        wheel(view, QPoint(0, 120));
        QVERIFY(qAbs(view->scaleFactor() - 54.7636) < 1e-3);

        // 42 steps out come back to 1.0 (just below it), then nothing more.
        for (int i = 0; i < 42; ++i) wheel(view, QPoint(0, -120));
        // Dividing by 1.1 forty-two times lands at or just below 1.0 through rounding; 1.0 is the
        // lower limit, so the next notch out changes nothing.
        QVERIFY(qAbs(view->scaleFactor() - 1.0) < 1e-9);
        QVERIFY(view->scaleFactor() <= 1.0);
        wheel(view, QPoint(0, -120));
        QVERIFY(qAbs(view->scaleFactor() - 1.0) < 1e-9);
        // Back at factor 1.0, the transform is the fitted one again.
        QVERIFY(qAbs(view->transform().m11() - fitted) < 1e-9);
    }

    void horizontalWheelZoomsOut()
    {
        ShowImageForm form;
        showForm(form);
        CustomGraphicsView* view = form.graphicsView();
        wheel(view, QPoint(0, 120));
        wheel(view, QPoint(0, 120));
        // Two notches in: 1.1 × 1.1 = 1.21.
        QVERIFY(qAbs(view->scaleFactor() - 1.21) < 1e-9);
        // A horizontal notch with positive x counts as one step out: 1.21 / 1.1 = 1.1.
        wheel(view, QPoint(120, 0));
        QVERIFY(qAbs(view->scaleFactor() - 1.1) < 1e-9);
    }

    void doubleClickRefits()
    {
        ShowImageForm form;
        showForm(form);
        CustomGraphicsView* view = form.graphicsView();
        const double fitted = view->transform().m11();
        for (int i = 0; i < 5; ++i) wheel(view, QPoint(0, 120));
        // Five notches give 1.1^5, about 1.61, which is above 1.5 times the fit.
        QVERIFY(view->transform().m11() > fitted * 1.5);

        QTest::mouseDClick(view->viewport(), Qt::LeftButton);
        // The refit sets the factor to exactly 1.0, not to a value reached by dividing.
        QCOMPARE(view->scaleFactor(), 1.0);
        // The whole scene is visible again.
        const QRect shown = view->mapFromScene(view->scene()->sceneRect()).boundingRect();
        // The 2 px slack allows for rounding. The scene fits inside the viewport and fills its
        // width or its height to within 4 px, as a fit that keeps the aspect ratio does.
        QVERIFY(view->viewport()->rect().adjusted(-2, -2, 2, 2).contains(shown));
        QVERIFY(shown.width() >= view->viewport()->width() - 4 ||
                shown.height() >= view->viewport()->height() - 4);
    }

    void captionSlots()
    {
        ShowImageForm form;
        showForm(form);
        QWidget* bar = form.findChild<QWidget*>("frame_show_play_info");
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QCOMPARE(label(form, "label_show_play_text")->text(), QString("Camera: "));
        QCOMPARE(label(form, "label_show_play_text2")->text(), QString(" | Time: "));

        form.showCameraSerial("ORV-0042");
        // The timestamp is read as microseconds and shown as minutes:seconds:microseconds:
        // 61000005 is 61 s and 5 µs, so it reads 01:01:000005.
        form.showTimeStamp(61000005);
        QCOMPARE(label(form, "label_show_camera_info")->text(), QString("ORV-0042"));
        QCOMPARE(label(form, "label_show_timestamp_info")->text(), QString("01:01:000005"));

        // A network stream is titled as one; a camera shown after it is a
        // camera again.
        form.showSourceName("127.0.0.1:7777");
        // showSourceName switches the title to "Stream: " and puts the name where the serial goes.
        QCOMPARE(label(form, "label_show_play_text")->text(), QString("Stream: "));
        QCOMPARE(label(form, "label_show_camera_info")->text(), QString("127.0.0.1:7777"));
        form.showCameraSerial("ORV-0042");
        QCOMPARE(label(form, "label_show_play_text")->text(), QString("Camera: "));

        // Shown again: the time restarts at 0, the serial stays.
        form.setShowTitleInfo(true);
        // Showing the bar again resets the time text but leaves the serial as it was.
        QVERIFY(bar->isVisible());
        QCOMPARE(label(form, "label_show_timestamp_info")->text(), QString("00:00:000000"));
        QCOMPARE(label(form, "label_show_camera_info")->text(), QString("ORV-0042"));

        form.showTimeStamp(5);
        form.setShowTitleInfo(false);
        // Hiding the bar resets the time, even after showTimeStamp(5), and clears the serial.
        QVERIFY(!bar->isVisible());
        QCOMPARE(label(form, "label_show_timestamp_info")->text(), QString("00:00:000000"));
        QCOMPARE(label(form, "label_show_camera_info")->text(), QString());
    }

    void serialFitsOrIsElided_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("whole");
        // Serials of up to eight characters must fit unelided, even wide letters such as W and M;
        // only the 26-character row is cut.
        QTest::newRow("eight digits") << "00050423" << true;
        QTest::newRow("demo camera") << "ORV00001" << true;
        QTest::newRow("eight wide letters") << "WWWWMMMM" << true;
        QTest::newRow("short") << "A1" << true;
        QTest::newRow("long scripted serial") << "ORV-SCRIPTED-CAMERA-000042" << false;
    }

    // A serial of up to eight characters shows whole; a longer one is elided.
    // Neither runs under " | Time: ", and the tooltip holds the whole serial.
    void serialFitsOrIsElided()
    {
        QFETCH(QString, serial);
        QFETCH(bool, whole);
        ShowImageForm form;
        showForm(form);
        form.setShowTitleInfo(true);
        form.showCameraSerial(serial);
        form.showTimeStamp(61000005);
        QLabel* serialLabel = label(form, "label_show_camera_info");
        QLabel* timeTitle = label(form, "label_show_play_text2");
        // QTRY_VERIFY waits for the layout to settle before comparing the two labels' geometry.
        QTRY_VERIFY(serialLabel->geometry().right() < timeTitle->geometry().left());

        const QString shown = serialLabel->text();
        QCOMPARE(shown == serial, whole);
        // U+2026 is the ellipsis character that elision puts into the text.
        if (!whole) QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        const QFontMetrics metrics(serialLabel->font());
        // The shown text, measured with the label's own font, must fit inside the label's content
        // width.
        QVERIFY2(metrics.horizontalAdvance(shown) <= serialLabel->contentsRect().width(),
                 qPrintable(QString("%1 px in %2 px")
                                .arg(metrics.horizontalAdvance(shown))
                                .arg(serialLabel->contentsRect().width())));
        QVERIFY(serialLabel->width() >= 100);
        // The tooltip always holds the full serial, elided or not.
        QCOMPARE(serialLabel->toolTip(), serial);

        form.setShowTitleInfo(false);
        // With the bar hidden, the tooltip is cleared along with the serial.
        QCOMPARE(serialLabel->toolTip(), QString());
    }

    void showPixMapReplacesTheFrame()
    {
        ShowImageForm form;
        showForm(form);
        QPixmap frame(1280, 720);
        frame.fill(Qt::red);
        form.showPixMap(frame);
        // The first scene item is taken as the frame; if it is null or not a pixmap item, the
        // check fails.
        auto* item = dynamic_cast<QGraphicsPixmapItem*>(form.graphicsView()->scene()->items().value(0));
        QVERIFY(item);
        // The centre pixel of the 1280 × 720 red frame.
        QCOMPARE(item->pixmap().toImage().pixel(640, 360), qRgb(255, 0, 0));
    }

    void captionBarFollowsTheFittedImage_data()
    {
        QTest::addColumn<QSize>("size");
        // A wide window limits the fit by its height and a tall one by its width, so the bar's
        // width is checked against both.
        QTest::newRow("wide") << QSize(1400, 500);
        QTest::newRow("tall") << QSize(700, 900);
        QTest::newRow("minimum window") << QSize(840, 429);
    }

    void captionBarFollowsTheFittedImage()
    {
        QFETCH(QSize, size);
        ShowImageForm form;
        form.resize(size);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWidget* bar = form.findChild<QWidget*>("frame_show_play_info");
        CustomGraphicsView* view = form.graphicsView();
        const QRect image = view->mapFromScene(view->scene()->sceneRect()).boundingRect();
        // The bar is 40 px tall, matches the fitted image's width to within 2 px, and sits centred
        // to within 1 px.
        QCOMPARE(bar->height(), 40);
        QVERIFY2(qAbs(bar->width() - image.width()) <= 2,
                 qPrintable(QString("bar %1, image %2").arg(bar->width()).arg(image.width())));
        const int leftGap = bar->x();
        const int rightGap = form.width() - (bar->x() + bar->width());
        QVERIFY(qAbs(leftGap - rightGap) <= 1);
        QCOMPARE(view->scaleFactor(), 1.0);

        // A new time text re-lays the form out; the bar keeps its width.
        form.showTimeStamp(123456789);
        // Runs the pending layout requests now, so the checks below see the re-layout that the new
        // text (123456789 µs, 02:03:456789) causes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(qAbs(bar->width() - image.width()) <= 2);
        QVERIFY(qAbs(bar->x() - leftGap) <= 1);
    }
};

QTEST_MAIN(TestShowImageForm)
#include "tst_ShowImageForm.moc"
