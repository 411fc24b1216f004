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
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>

#include "app/SettingsStore.h"
#include "display/CustomGraphicsView.h"
#include "display/ShowImageForm.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/ui_MainWidget.h"
#include "orvane/raw_writer.h"
#include "orvane/virtual_camera.h"
#include "tests/mainwindow/FakeCamera.h"

// Records the order in which watched widgets change their enabled state.
class EnableOrder : public QObject {
public:
    QStringList names;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange) names.append(watched->objectName());
        return false;
    }
};

class MainWidgetTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir workDir;
    QString previousDir;

    static QList<QWidget*> transportControls(MainWidget& w)
    {
        return {w.ui->pb_loop, w.ui->pb_next, w.ui->pb_prv, w.ui->pb_stop, w.ui->slider_time};
    }

    // The colour of one pixel of the frame the image view shows now.
    static QColor shownPixel(MainWidget& w, int x, int y)
    {
        const auto items = w.showImageForm->graphicsView()->scene()->items();
        for (QGraphicsItem* item : items) {
            if (auto* pixmapItem = dynamic_cast<QGraphicsPixmapItem*>(item))
                return pixmapItem->pixmap().toImage().pixelColor(x, y);
        }
        return QColor();
    }

private Q_SLOTS:
    void init()
    {
        // Every window reads and writes config.ini in a scratch directory.
        QVERIFY(workDir.isValid());
        QFile::remove(workDir.filePath("config.ini"));
        previousDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    void cleanup() { QDir::setCurrent(previousDir); }

    void stateAfterConstruction()
    {
        MainWidget w;
        QCOMPARE(w.sourceMode, 0);
        QCOMPARE(w.playing.load(), false);
        QCOMPARE(w.recording, false);
        QCOMPARE(w.framePeriodUs, uint64_t(33333));
        QCOMPARE(w.lastLiveTimestamp.load(), uint64_t(0));
        QVERIFY(!w.camera);
        QVERIFY(!w.fileReader);
        QVERIFY(!w.playbackThread.joinable());
        QVERIFY(!w.frameTimer->isActive());
        QVERIFY(w.settingsStore);
        QVERIFY(w.fileMenu && w.deviceMenu && w.helpMenu);
        QCOMPARE(w.showImageForm->parentWidget(), w.ui->frame_down);
        QVERIFY(w.ui->layout_show_video->indexOf(w.showImageForm) >= 0);
        for (QWidget* control : transportControls(w))
            QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(!w.ui->pb_play->isChecked());
        QCOMPARE(w.ui->slider_time->minimum(), 0);
        QCOMPARE(w.ui->slider_time->maximum(), 100);
        QCOMPARE(w.ui->label_time->text(), QString("--/ --"));
        QCOMPARE(w.windowTitle(), QString("Widget"));
        QCOMPARE(w.objectName(), QString("Widget"));
        QCOMPARE(w.size(), QSize(900, 733));
        QCOMPARE(w.minimumSize(), QSize(900, 700));
        QVERIFY(w.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(w.testAttribute(Qt::WA_Hover));
        QVERIFY(w.hasMouseTracking());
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
        for (const auto& row : rows) QTest::newRow(row[0]) << QString(row[0]) << QString(row[1]);
    }

    void widgetTree()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        MainWidget w;
        const QList<QWidget*> found = w.findChildren<QWidget*>(name);
        QCOMPARE(found.size(), 1);
        QCOMPARE(QString(found.first()->metaObject()->className()), className);
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    void checkableButtons()
    {
        MainWidget w;
        QVERIFY(w.ui->pb_record->isCheckable());
        QVERIFY(w.ui->pb_play->isCheckable());
        QVERIFY(w.ui->pb_loop->isCheckable());
        QVERIFY(w.ui->pb_win_max->isCheckable());
        QVERIFY(!w.ui->pb_prv->isCheckable());
        QVERIFY(!w.ui->pb_stop->isCheckable());
        QVERIFY(!w.ui->pb_next->isCheckable());
        QVERIFY(!w.ui->pb_menu_file->isCheckable());
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    // Sequences of showCameraPlayingUI calls and the controls they leave.
    void showCameraPlayingUI_data()
    {
        QTest::addColumn<QList<bool>>("calls");
        QTest::addColumn<int>("sliderMinimum");
        QTest::addColumn<bool>("expectEnabled");
        QTest::addColumn<int>("expectSlider");
        QTest::addColumn<QString>("expectLabel");
        const int range = 0;
        QTest::newRow("live") << QList<bool>{true} << range << false << 0 << "--/--";
        QTest::newRow("live twice is live once") << QList<bool>{true, true} << range << false << 0 << "--/--";
        QTest::newRow("live, slider range above 0") << QList<bool>{true} << 10 << false << 10 << "--/--";
        QTest::newRow("playback keeps slider and text")
            << QList<bool>{false} << range << true << 42 << "00:01:000000";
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
        w.ui->slider_time->setRange(sliderMinimum, 100);
        w.ui->slider_time->setValue(42);
        w.ui->label_time->setText("00:01:000000");
        for (bool live : calls) emit w.setShowCameraLiveUI(live);  // the signal the opening tasks emit

        for (QWidget* control : transportControls(w)) QCOMPARE(control->isEnabled(), expectEnabled);
        QCOMPARE(w.ui->slider_time->value(), expectSlider);
        QCOMPARE(w.ui->label_time->text(), expectLabel);
        QVERIFY(w.ui->pb_play->isEnabled());
        QVERIFY(w.ui->pb_record->isEnabled());
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    void playbackLayoutEnablesInOrder()
    {
        MainWidget w;
        emit w.setShowCameraLiveUI(true);
        EnableOrder order;
        for (QWidget* control : transportControls(w)) control->installEventFilter(&order);
        emit w.setShowCameraLiveUI(false);
        QCOMPARE(order.names, (QStringList{"pb_loop", "pb_next", "pb_prv", "pb_stop", "slider_time"}));
        for (QWidget* control : transportControls(w)) control->removeEventFilter(&order);
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    void getEventsToShowTimestamp_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("expectEmitted");
        QTest::newRow("no source") << 0 << false;
        QTest::newRow("live camera") << 1 << true;
        QTest::newRow("recording") << 2 << false;
    }

    void getEventsToShowTimestamp()
    {
        QFETCH(int, mode);
        QFETCH(bool, expectEmitted);
        MainWidget w;
        w.sourceMode = mode;
        w.lastLiveTimestamp = 61000005;
        QSignalSpy spy(&w, &MainWidget::toShowCameraTimestamp);
        auto* timeLabel = w.showImageForm->findChild<QLabel*>("label_show_timestamp_info");
        QVERIFY(timeLabel);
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
        w.canvas.drawEvents(std::begin(events), std::end(events));
        const QColor background = shownPixel(w, 100, 100);

        emit w.triggerEventsToShow();
        const QColor eventPixel = shownPixel(w, 5, 6);
        const QColor grey = shownPixel(w, 100, 100);
        QVERIFY(eventPixel.isValid());
        QVERIFY(eventPixel != grey);
        QVERIFY(grey != background);  // the initial view is black, a frame grey

        emit w.triggerEventsToShow();
        QCOMPARE(shownPixel(w, 5, 6), grey);
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    void frameTimerDrivesTheHandOff()
    {
        MainWidget w;
        w.sourceMode = 1;
        QSignalSpy spy(&w, &MainWidget::toShowCameraTimestamp);
        w.frameTimer->start(5);
        QTRY_VERIFY(spy.size() >= 2);
        w.frameTimer->stop();
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    void captionSignalsReachTheImageView()
    {
        MainWidget w;
        auto* caption = w.showImageForm->findChild<QWidget*>("frame_show_play_info");
        auto* serial = w.showImageForm->findChild<QLabel*>("label_show_camera_info");
        QVERIFY(caption && serial);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        emit w.resetShowCameraFormTitle(true);
        emit w.toShowCameraSerial("SN-0042");
        QVERIFY(caption->isVisible());
        QCOMPARE(serial->text(), QString("SN-0042"));

        emit w.resetShowCameraFormTitle(false);
        QVERIFY(!caption->isVisible());
        QCOMPARE(serial->text(), QString());
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
    }

    void settingsWrittenOnceAtDestruction()
    {
        {
            MainWidget w;
            QVERIFY(!QFile::exists("config.ini"));
            w.settingsStore->outputRawFilePath = "/recordings/out";
            QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        }
        QSettings file(workDir.filePath("config.ini"), QSettings::IniFormat);
        QCOMPARE(file.value("Setting/output_raw_file_path").toString(), QString("/recordings/out"));
        QVERIFY(!file.value("Setting/input_raw_file_path_").toString().isEmpty());
    }

    // Destroying the window while a playback runs pauses and joins it.
    void destroyedWhilePlaying()
    {
        std::atomic<bool> threadEnded{false};
        {
            auto* w = new MainWidget;
            w->sourceMode = 2;
            w->playing = true;
            MainWidget* window = w;
            w->playbackThread = std::thread([window, &threadEnded]() {
                while (window->playing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                threadEnded = true;
            });
            QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
            delete w;  // a joinable thread reaching its destructor would abort
        }
        QVERIFY(threadEnded);
    }

    // Destroying the window while a camera streams stops the stream first:
    // timer, callback, stream, in that order.
    void destroyedWhileStreaming()
    {
        QStringList calls;
        auto* w = new MainWidget;
        w->camera = makeFakeCamera(&calls);
        w->sourceMode = 1;
        w->callbackId = w->camera->addEventCallback([](const orvane::Event2D*, const orvane::Event2D*) {});
        w->camera->start();
        w->frameTimer->start(33);
        w->playing = true;
        QTimer* timer = w->frameTimer;
        static_cast<FakeCamera*>(w->camera.get())->onRemove = [&calls, timer]() {
            calls.append(timer->isActive() ? "timer running" : "timer stopped");
        };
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
        for (uint64_t t = 0; t < 20000000; t += 1000)  // 20 s, one event per ms
            events.emplace_back(uint16_t(t / 1000 % 1280), uint16_t(t / 1000 % 720), uint8_t(t % 2), t);
        const QString path = workDir.filePath("long.raw");
        QVERIFY(orvane::writeRawFile(path.toLocal8Bit().toStdString(), events));

        auto* w = new MainWidget;
        w->fileReader = orvane::DvsFileReader::createFileReader(path.toLocal8Bit().toStdString());
        QVERIFY(w->fileReader);
        uint64_t start = 0;
        uint64_t end = 0;
        w->loadRecording(start, end);
        w->startLoadedRecording(start, end);
        QVERIFY(w->playing);
        QVERIFY(w->playbackThread.joinable());
        QTRY_VERIFY(w->ui->slider_time->value() > 0);  // the thread is ticking

        w->close();
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        delete w;  // must pause and join, never abort on a joinable thread
    }

    // And with the driver's demo camera streaming through the live slot.
    void closedWhileStreamingCamera()
    {
        auto* w = new MainWidget;
        std::shared_ptr<orvane::DvsCamera> opened =
            w->cameraManager.openCamera(orvane::virtual_camera::kDemoSerial);
        QVERIFY(opened);
        w->startOpenedCamera(opened, orvane::virtual_camera::kDemoSerial);
        QCOMPARE(w->sourceMode, 1);
        QVERIFY(w->playing);
        QVERIFY(w->frameTimer->isActive());
        QTRY_VERIFY(w->lastLiveTimestamp.load() > 0);  // the driver is calling back

        w->close();
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        delete w;
        // A callback into the destroyed window would fault here.
        QTest::qWait(50);
    }

    void destroyedWithAnIdleCameraLeavesItAlone()
    {
        QStringList calls;
        auto* w = new MainWidget;
        w->camera = makeFakeCamera(&calls);
        w->sourceMode = 1;
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        delete w;
        QVERIFY(calls.isEmpty());
    }
};

QTEST_MAIN(MainWidgetTest)
#include "test_main_widget.moc"
