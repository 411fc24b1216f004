/*
 * Exercises MainWidget through MainWidgetAccess, which reaches its private state and ui members,
 * inside a scratch folder that init enters and cleanup leaves, so each window reads and writes its
 * own config.ini. The tests cover the state after construction, the object tree, the transport
 * controls that setShowCameraLiveUI switches, the timestamp and frame hand-off to the image view,
 * settings saved on destruction, and tear-down while a fake camera, the demo camera or a
 * recording's playback thread runs. Each test that builds a window declares the config-write debug
 * message before that window is destroyed, because QTest only ignores messages announced in
 * advance.
 */
#include <QDir>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <chrono>

#include "display/CustomGraphicsView.h"
#include "display/ShowImageForm.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/ui_MainWidget.h"
#include "orvane/raw_writer.h"
#include "orvane/virtual_camera.h"
#include "platform/SettingsStore.h"
#include "support/MainWidgetAccess.h"
#include "support/ScratchWorkingFolder.h"
#include "tests/mainwindow/FakeCamera.h"

// Records the order in which watched widgets change their enabled state.

using A = MainWidgetAccess;

// For waits on other threads: long enough for a sanitizer build on a busy
// machine; the waits end as soon as what they wait for holds.
constexpr int kDeadlineMs = 60000;

// Returns false from its filter, so every event still reaches the watched widget; a control that
// changes state twice is listed twice.
class EnableOrder : public QObject {
public:
    QStringList names;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // EnabledChange arrives after the flag has changed, so the list holds completed
        // transitions in the order they happened.
        if (event->type() == QEvent::EnabledChange) names.append(watched->objectName());
        return false;
    }
};

class MainWidgetTest : public QObject {
    Q_OBJECT

private:
    // Shared by every test; init and cleanup enter and leave it around each one, so the windows
    // never touch a real config.ini.
    ScratchWorkingFolder workDir;

    // The five controls that setShowCameraLiveUI disables for live and enables for playback, in
    // the order that playbackLayoutEnablesInOrder expects. pb_play and pb_record are left out
    // because they stay enabled in both layouts.
    static QList<QWidget*> transportControls(MainWidget& w)
    {
        return {A::ui(w)->pb_loop, A::ui(w)->pb_next, A::ui(w)->pb_prv, A::ui(w)->pb_stop,
                A::ui(w)->slider_time};
    }

    // The colour of one pixel of the frame the image view shows now.
    static QColor shownPixel(MainWidget& w, int x, int y)
    {
        // The first pixmap item found is taken as the shown frame; items of other types are
        // skipped.
        const auto items = A::imageView(w)->graphicsView()->scene()->items();
        for (QGraphicsItem* item : items) {
            if (auto* pixmapItem = dynamic_cast<QGraphicsPixmapItem*>(item))
                return pixmapItem->pixmap().toImage().pixelColor(x, y);
        }
        // An invalid colour when the scene holds no pixmap, which the isValid check in
        // triggerHandsTheFrameToTheView rules out.
        return QColor();
    }

private Q_SLOTS:
    // The file is removed by its full path before entering, so a config.ini saved by an earlier
    // test is not loaded into the next window. settingsWrittenOnceAtDestruction relies on this
    // when it expects no file while the window lives.
    void init()
    {
        // Every window reads and writes config.ini in a scratch directory.
        QFile::remove(workDir.filePath("config.ini"));
        QVERIFY(workDir.enter());
    }

    void cleanup() { workDir.leave(); }

    void stateAfterConstruction()
    {
        MainWidget w;
        QCOMPARE(A::sourceMode(w), 0);
        QCOMPARE(A::playing(w), false);
        QCOMPARE(A::recording(w), false);
        // The period is in microseconds: 33333 gives about 30 frames a second.
        QCOMPARE(A::framePeriodUs(w), uint64_t(33333));
        QCOMPARE(A::lastLiveTimestamp(w), uint64_t(0));
        QVERIFY(!A::camera(w));
        QVERIFY(!A::fileReader(w));
        QVERIFY(!A::playbackThreadRuns(w));
        QVERIFY(!A::frameTimer(w)->isActive());
        QVERIFY(A::settings(w));
        QVERIFY(A::fileMenu(w) && A::deviceMenu(w) && A::helpMenu(w));
        // The view must be both a child of frame_down and an item of its layout; the parent check
        // alone would pass for a view the layout does not manage.
        QCOMPARE(A::imageView(w)->parentWidget(), A::ui(w)->frame_down);
        QVERIFY(A::ui(w)->layout_show_video->indexOf(A::imageView(w)) >= 0);
        for (QWidget* control : transportControls(w))
            QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(!A::ui(w)->pb_play->isChecked());
        QCOMPARE(A::ui(w)->slider_time->minimum(), 0);
        QCOMPARE(A::ui(w)->slider_time->maximum(), 100);
        QCOMPARE(A::ui(w)->label_time->text(), QString("--/ --"));
        QCOMPARE(w.windowTitle(), QString("Widget"));
        QCOMPARE(w.objectName(), QString("Widget"));
        QCOMPARE(w.size(), QSize(900, 733));
        QCOMPARE(w.minimumSize(), QSize(900, 700));
        QVERIFY(w.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(w.testAttribute(Qt::WA_Hover));
        QVERIFY(w.hasMouseTracking());
        // The config write and this line come from the destructor, which runs at the closing brace
        // after this call.
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    // Object names the other parts of the window look up, with their classes.
    void widgetTree_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        const char* rows[][2] = {
            {"widget_center", "QWidget"},
            {"widget_title_bar", "QWidget"},
            {"label_logo_2", "QLabel"},
            {"line_2", "QFrame"},
            {"pb_menu_file", "QPushButton"},
            {"pb_menu_device", "QPushButton"},
            {"pb_menu_help", "QPushButton"},
            {"pb_win_min", "QPushButton"},
            {"pb_win_max", "QPushButton"},
            {"pb_win_close", "QPushButton"},
            {"frame_down", "QFrame"},
            {"widget_functiion", "QWidget"},
            {"pb_record", "QPushButton"},
            {"widget", "QWidget"},
            {"line", "QFrame"},
            {"pb_prv", "QPushButton"},
            {"pb_play", "QPushButton"},
            {"pb_stop", "QPushButton"},
            {"pb_next", "QPushButton"},
            {"pb_loop", "QPushButton"},
            {"label_time", "QLabel"},
            {"slider_time", "QSlider"},
        };
        // The row tag is the object name, so a failure names the widget at fault.
        for (const auto& row : rows) QTest::newRow(row[0]) << QString(row[0]) << QString(row[1]);
    }

    void widgetTree()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        MainWidget w;
        // findChildren searches the whole tree, so a duplicate name in any nested widget also
        // fails the size check.
        const QList<QWidget*> found = w.findChildren<QWidget*>(name);
        QCOMPARE(found.size(), 1);
        // className gives the most derived class, so a subclass in place of the listed class
        // fails.
        QCOMPARE(QString(found.first()->metaObject()->className()), className);
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    void checkableButtons()
    {
        MainWidget w;
        QVERIFY(A::ui(w)->pb_record->isCheckable());
        QVERIFY(A::ui(w)->pb_play->isCheckable());
        QVERIFY(A::ui(w)->pb_loop->isCheckable());
        QVERIFY(A::ui(w)->pb_win_max->isCheckable());
        QVERIFY(!A::ui(w)->pb_prv->isCheckable());
        QVERIFY(!A::ui(w)->pb_stop->isCheckable());
        QVERIFY(!A::ui(w)->pb_next->isCheckable());
        QVERIFY(!A::ui(w)->pb_menu_file->isCheckable());
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    // Sequences of showCameraPlayingUI calls and the controls they leave.
    void showCameraPlayingUI_data()
    {
        // calls lists the arguments passed in turn to setShowCameraLiveUI: true asks for the live
        // layout, false for playback.
        QTest::addColumn<QList<bool>>("calls");
        QTest::addColumn<int>("sliderMinimum");
        QTest::addColumn<bool>("expectEnabled");
        QTest::addColumn<int>("expectSlider");
        QTest::addColumn<QString>("expectLabel");
        // The slider minimum used by five of the six rows.
        const int range = 0;
        QTest::newRow("live") << QList<bool>{true} << range << false << 0 << "--/--";
        QTest::newRow("live twice is live once") << QList<bool>{true, true} << range << false << 0 << "--/--";
        // Whether the live layout asks for 0 or for the minimum, the slider clamps to 10, so this
        // row expects 10 rather than 0.
        QTest::newRow("live, slider range above 0") << QList<bool>{true} << 10 << false << 10 << "--/--";
        // Playback alone changes neither the preset value 42 nor the preset label text.
        QTest::newRow("playback keeps slider and text")
            << QList<bool>{false} << range << true << 42 << "00:01:000000";
        // Playback after live restores nothing: the live call had already reset the slider and the
        // label.
        QTest::newRow("live then playback") << QList<bool>{true, false} << range << true << 0 << "--/--";
        QTest::newRow("playback then live") << QList<bool>{false, true} << range << false << 0 << "--/--";
    }

    void showCameraPlayingUI()
    {
        QFETCH(QList<bool>, calls);
        QFETCH(int, sliderMinimum);
        QFETCH(bool, expectEnabled);
        QFETCH(int, expectSlider);
        QFETCH(QString, expectLabel);

        MainWidget w;
        // Non-default slider and label values let each row tell whether the live layout reset
        // them.
        A::ui(w)->slider_time->setRange(sliderMinimum, 100);
        A::ui(w)->slider_time->setValue(42);
        A::ui(w)->label_time->setText("00:01:000000");
        for (bool live : calls) emit w.setShowCameraLiveUI(live);  // the signal the opening tasks emit

        for (QWidget* control : transportControls(w)) QCOMPARE(control->isEnabled(), expectEnabled);
        QCOMPARE(A::ui(w)->slider_time->value(), expectSlider);
        QCOMPARE(A::ui(w)->label_time->text(), expectLabel);
        // Play and record stay enabled in both layouts, whichever calls came before.
        QVERIFY(A::ui(w)->pb_play->isEnabled());
        QVERIFY(A::ui(w)->pb_record->isEnabled());
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    void playbackLayoutEnablesInOrder()
    {
        MainWidget w;
        // Starting from live leaves all five controls disabled, so the switch below enables every
        // one of them.
        emit w.setShowCameraLiveUI(true);
        EnableOrder order;
        // Installed only now, so the disabling above is not recorded.
        for (QWidget* control : transportControls(w)) control->installEventFilter(&order);
        emit w.setShowCameraLiveUI(false);
        // The playback layout enables the controls in this sequence, one event each.
        QCOMPARE(order.names, (QStringList{"pb_loop", "pb_next", "pb_prv", "pb_stop", "slider_time"}));
        for (QWidget* control : transportControls(w)) control->removeEventFilter(&order);
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    void getEventsToShowTimestamp_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("expectEmitted");
        // Only the live camera publishes its timestamp; with no source or a recording,
        // getEventsToShow leaves the caption untouched and emits nothing.
        QTest::newRow("no source") << 0 << false;
        QTest::newRow("live camera") << 1 << true;
        QTest::newRow("recording") << 2 << false;
    }

    void getEventsToShowTimestamp()
    {
        QFETCH(int, mode);
        QFETCH(bool, expectEmitted);
        MainWidget w;
        // One event at 61000005 µs, that is 61 s plus 5 µs, which the caption shows as
        // 01:01:000005: minutes, seconds and six digits of microseconds.
        const orvane::Event2D last(1, 1, 1, 61000005);
        // &last + 1 is one past the only event, so the range holds exactly that event.
        A::drawLive(w, &last, &last + 1);  // what the camera's callback does
        // The mode is set after drawing, so every row draws the same timestamp and differs only in
        // mode.
        A::setSourceMode(w, mode);
        QSignalSpy spy(&w, &MainWidget::toShowCameraTimestamp);
        auto* timeLabel = A::imageView(w)->findChild<QLabel*>("label_show_timestamp_info");
        QVERIFY(timeLabel);
        // Kept to show that a mode without emission also leaves the label unchanged.
        const QString before = timeLabel->text();

        w.getEventsToShow();

        QCOMPARE(spy.size(), expectEmitted ? 1 : 0);
        if (expectEmitted) {
            QCOMPARE(spy.first().first().value<uint64_t>(), uint64_t(61000005));
            QCOMPARE(timeLabel->text(), QString("01:01:000005"));
        } else {
            QCOMPARE(timeLabel->text(), before);
        }
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    // A frame drawn into the canvas reaches the image view through the
    // trigger signal; the next hand-off shows a fresh frame.
    void triggerHandsTheFrameToTheView()
    {
        MainWidget w;
        const orvane::Event2D events[] = {orvane::Event2D(5, 6, 1, 100)};
        // The event at (5, 6) goes straight into the canvas; nothing reaches the view before a
        // trigger.
        A::canvas(w).drawEvents(std::begin(events), std::end(events));
        // Read before any hand-off, so this is the view's initial frame.
        const QColor background = shownPixel(w, 100, 100);

        emit w.triggerEventsToShow();
        const QColor eventPixel = shownPixel(w, 5, 6);
        // (100, 100) holds no event, so it shows the background of the handed-off frame.
        const QColor grey = shownPixel(w, 100, 100);
        QVERIFY(eventPixel.isValid());
        QVERIFY(eventPixel != grey);
        QVERIFY(grey != background);  // the initial view is black, a frame grey

        emit w.triggerEventsToShow();
        // No events are drawn between the two triggers, so (5, 6) is background again: a
        // handed-off frame does not keep events already shown.
        QCOMPARE(shownPixel(w, 5, 6), grey);
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    void frameTimerDrivesTheHandOff()
    {
        MainWidget w;
        // Live mode makes each hand-off emit toShowCameraTimestamp, which gives the spy something
        // to count.
        A::setSourceMode(w, 1);
        QSignalSpy spy(&w, &MainWidget::toShowCameraTimestamp);
        // A 5 ms interval. Two emissions show that the timer drives repeated hand-offs, not a
        // single one, and QTRY spins the event loop that lets the timer fire.
        A::frameTimer(w)->start(5);
        QTRY_VERIFY_WITH_TIMEOUT(spy.size() >= 2, kDeadlineMs);
        A::frameTimer(w)->stop();
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    void captionSignalsReachTheImageView()
    {
        MainWidget w;
        auto* caption = A::imageView(w)->findChild<QWidget*>("frame_show_play_info");
        auto* serial = A::imageView(w)->findChild<QLabel*>("label_show_camera_info");
        QVERIFY(caption && serial);
        // Shown and exposed first, because isVisible is false for every child of a hidden window.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        emit w.resetShowCameraFormTitle(true);
        emit w.toShowCameraSerial("SN-0042");
        QVERIFY(caption->isVisible());
        QCOMPARE(serial->text(), QString("SN-0042"));

        emit w.resetShowCameraFormTitle(false);
        QVERIFY(!caption->isVisible());
        // Hiding the caption also clears the serial label.
        QCOMPARE(serial->text(), QString());
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    void settingsWrittenOnceAtDestruction()
    {
        {
            MainWidget w;
            // Nothing is written while the window lives; init removed any earlier file.
            QVERIFY(!QFile::exists("config.ini"));
            A::settings(w)->outputRawFilePath = "/recordings/out";
            // Declared inside the inner scope, because the destructor at its closing brace prints
            // the message.
            QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        }
        QSettings file(workDir.filePath("config.ini"), QSettings::IniFormat);
        QCOMPARE(file.value("Setting/output_raw_file_path").toString(), QString("/recordings/out"));
        // The input path is only checked for being non-empty; the test never sets it, so the
        // window fills it in itself.
        QVERIFY(!file.value("Setting/input_raw_file_path_").toString().isEmpty());
    }

    // Destroying the window while a camera streams stops the stream first:
    // timer, callback, stream, in that order.
    void destroyedWhileStreaming()
    {
        QStringList calls;
        // Heap-allocated so that the test controls when the destructor runs and can log calls made
        // around it.
        auto* w = new MainWidget;
        A::startOpenedCamera(*w, makeFakeCamera(&calls), "fake");
        QCOMPARE(A::sourceMode(*w), 1);
        QVERIFY(A::playing(*w));
        QVERIFY(A::frameTimer(*w)->isActive());
        QTimer* timer = A::frameTimer(*w);
        // Runs when the window removes the event callback and logs whether the frame timer is
        // still running at that moment; the expected "timer stopped" proves the timer goes first.
        static_cast<FakeCamera*>(A::camera(*w).get())->onRemove = [&calls, timer]() {
            calls.append(timer->isActive() ? "timer running" : "timer stopped");
        };
        // Drops the calls logged while starting, so only the destructor's calls are compared.
        calls.clear();
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        delete w;
        QCOMPARE(calls, (QStringList{"timer stopped", "removeEventCallback 7", "stop"}));
    }

    // The same through the window's own play slot, with a real recording:
    // closing the window and destroying it while the playback thread runs.
    void closedWhilePlayingRecording()
    {
        std::vector<orvane::Event2D> events;
        // t steps by 1000 µs from 0 to below 20000000, giving 20000 events; x cycles through 1280
        // columns, y through 720 rows, and the polarity alternates.
        for (uint64_t t = 0; t < 20000000; t += 1000)  // 20 s, one event per ms
            events.emplace_back(uint16_t(t / 1000 % 1280), uint16_t(t / 1000 % 720), uint8_t(t % 2), t);
        const QString path = workDir.filePath("long.raw");
        QVERIFY(orvane::writeRawFile(path.toLocal8Bit().toStdString(), events));

        auto* w = new MainWidget;
        // Opening the file starts playback at once on the playback thread, with no click needed.
        QVERIFY(w->openRecordingFile(path));
        QVERIFY(A::playing(*w));
        QVERIFY(A::playbackThreadRuns(*w));
        QTRY_VERIFY_WITH_TIMEOUT(A::ui(*w)->slider_time->value() > 0, kDeadlineMs);  // the thread is ticking

        // Both close and the delete below run while the playback thread is still advancing the
        // slider.
        w->close();
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        delete w;  // must pause and join, never abort on a joinable thread
    }

    // And with the driver's demo camera streaming through the live slot.
    void closedWhileStreamingCamera()
    {
        auto* w = new MainWidget;
        // Opens the driver's demo camera by its serial; the test then starts it the same way as
        // any opened camera.
        std::shared_ptr<orvane::DvsCamera> opened = A::connectCamera(*w, orvane::virtual_camera::kDemoSerial);
        QVERIFY(opened);
        A::startOpenedCamera(*w, opened, orvane::virtual_camera::kDemoSerial);
        QCOMPARE(A::sourceMode(*w), 1);
        QVERIFY(A::playing(*w));
        QVERIFY(A::frameTimer(*w)->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(A::lastLiveTimestamp(*w) > 0, kDeadlineMs);  // the driver is calling back

        w->close();
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        delete w;
        // A callback into the destroyed window would fault here.
        QTest::qWait(50);
    }

    // A camera whose stream was stopped is left alone when the window goes.
    void destroyedWithAnIdleCameraLeavesItAlone()
    {
        QStringList calls;
        auto* w = new MainWidget;
        A::startOpenedCamera(*w, makeFakeCamera(&calls), "fake");
        // Toggling stops the stream, which leaves the camera open but idle.
        A::toggleLiveStream(*w);
        QVERIFY(!A::playing(*w));
        QVERIFY(!A::frameTimer(*w)->isActive());
        // Cleared after the toggle, so the check below sees only calls made by the destructor.
        calls.clear();
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        delete w;
        // The destructor makes no driver call at all: it neither removes a callback nor stops the
        // already stopped stream.
        QVERIFY(calls.isEmpty());
    }
};

// Builds the application object and runs every private slot above as a test, with init and cleanup
// around each one.
QTEST_MAIN(MainWidgetTest)
#include "test_main_widget.moc"
