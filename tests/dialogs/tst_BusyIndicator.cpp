// The busy indicator: a task runs on its own thread while WaitingWin is shown
// modally; the user cannot dismiss it until the task has returned.
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QWindow>
#include <QtTest>

#include <memory>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "dialogs/WaitingWin.h"
#include "dialogs/WorkerThread.h"
#include "dialogs/runWithBusyIndicator.h"
#include "modalDialogs.h"

namespace {

// For waits on other threads and on the event loop: long enough for a
// sanitizer build on a busy machine; the waits end as soon as what they wait
// for holds.
constexpr int kDeadlineMs = 60000;

// A gate the GUI thread opens for a task that waits on it.
class Gate {
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
        changed.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return opened; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
};

// Messages come from the worker thread too.
std::mutex logMutex;
QStringList* capturedLog = nullptr;

void captureMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    std::lock_guard<std::mutex> lock(logMutex);
    if (capturedLog != nullptr) {
        capturedLog->append(message);
    }
}

}  // namespace

class BusyIndicatorTest : public QObject {
    Q_OBJECT

private slots:
    void workerRunsTaskThenReports();
    void workerWithoutTaskReportsNothing();
    void quickTaskClosesIndicator();
    void userCannotDismissWhileTaskRuns();
    void animationPlaysWhileTaskRuns();
    void emptyTaskReturnsAtOnce();
    void animationOrItsAbsenceIsReported_data();
    void animationOrItsAbsenceIsReported();
    void centresOverAnchor();
};

void BusyIndicatorTest::workerRunsTaskThenReports()
{
    std::atomic<std::thread::id> taskThread{std::thread::id()};
    WorkerThread worker([&taskThread] { taskThread.store(std::this_thread::get_id()); }, nullptr);
    // Counted on this thread: the signal arrives queued.
    int completed = 0;
    QObject receiver;
    connect(&worker, &WorkerThread::taskCompleted, &receiver, [&completed] { ++completed; });
    QStringList log;
    capturedLog = &log;
    QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    worker.start();
    QVERIFY(worker.wait(kDeadlineMs));
    qInstallMessageHandler(previous);
    {
        std::lock_guard<std::mutex> lock(logMutex);
        capturedLog = nullptr;
    }
    QTRY_COMPARE_WITH_TIMEOUT(completed, 1, kDeadlineMs);
    QVERIFY(taskThread.load() != std::thread::id());
    QVERIFY(taskThread.load() != std::this_thread::get_id());
    QVERIFY(log.contains("run end"));
}

void BusyIndicatorTest::workerWithoutTaskReportsNothing()
{
    WorkerThread worker(std::function<void()>(), nullptr);
    int completed = 0;
    QObject receiver;
    connect(&worker, &WorkerThread::taskCompleted, &receiver, [&completed] { ++completed; });
    worker.start();
    QVERIFY(worker.wait(kDeadlineMs));
    QCoreApplication::processEvents();
    QCOMPARE(completed, 0);
}

void BusyIndicatorTest::quickTaskClosesIndicator()
{
    // Returns (the queued close reached the shown indicator) after one run.
    std::atomic<int> runs{0};
    runWithBusyIndicator(nullptr, [&runs] { ++runs; });
    QCOMPARE(runs.load(), 1);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void BusyIndicatorTest::userCannotDismissWhileTaskRuns()
{
    Gate gate;
    std::atomic<bool> taskReturned{false};
    bool stillShownAfterEscape = false;
    bool stillShownAfterClose = false;
    auto seen = modal::whenShown<WaitingWin>([&](WaitingWin* win) {
        QTest::keyClick(win, Qt::Key_Escape);
        stillShownAfterEscape = win->isVisible() && !taskReturned;
        QCloseEvent closeRequest;  // as the window system delivers its close button
        QSpontaneKeyEvent::setSpontaneous(&closeRequest);
        QApplication::sendEvent(win->windowHandle(), &closeRequest);
        QCoreApplication::processEvents();
        stillShownAfterClose = win->isVisible() && !taskReturned;
        gate.open();
        return true;
    });
    runWithBusyIndicator(nullptr, [&] {
        gate.wait();
        taskReturned = true;
    });
    QVERIFY(*seen);
    QVERIFY(taskReturned);
    QVERIFY(stillShownAfterEscape);
    QVERIFY(stillShownAfterClose);
}

void BusyIndicatorTest::animationPlaysWhileTaskRuns()
{
    if (!QFile::exists(":/img/icon/waiting.gif")) {
        QSKIP("the busy animation is not compiled into this program");
    }
    Gate gate;
    bool advanced = false;
    auto seen = modal::whenShown<WaitingWin>([&](WaitingWin* win) {
        QMovie* movie = win->findChild<QLabel*>("label_waiting")->movie();
        const int firstFrame = movie->currentFrameNumber();
        // The GUI thread keeps running the animation while the task blocks.
        QElapsedTimer clock;
        clock.start();
        while (!advanced && clock.elapsed() < kDeadlineMs) {
            QTest::qWait(10);
            advanced = movie->currentFrameNumber() != firstFrame;
        }
        gate.open();
        return true;
    });
    runWithBusyIndicator(nullptr, [&gate] { gate.wait(); });
    QVERIFY(*seen);
    QVERIFY(advanced);
}

void BusyIndicatorTest::emptyTaskReturnsAtOnce()
{
    runWithBusyIndicator(nullptr, std::function<void()>());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void BusyIndicatorTest::animationOrItsAbsenceIsReported_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("animation compiled in") << true;
    QTest::newRow("animation missing") << false;
}

void BusyIndicatorTest::animationOrItsAbsenceIsReported()
{
    QFETCH(bool, present);
    // The images are compiled in; for the missing case they are taken out of
    // the resource tree until the end of this test.
    struct ResourcesBack {
        bool taken;
        ~ResourcesBack()
        {
            if (taken) {
                Q_INIT_RESOURCE(orvane_resources);
            }
        }
    } back{!present};
    if (!present) {
        Q_CLEANUP_RESOURCE(orvane_resources);
    }
    QCOMPARE(QFile::exists(":/img/icon/waiting.gif"), present);
    QStringList log;
    capturedLog = &log;
    QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    auto win = std::make_unique<WaitingWin>(nullptr);
    qInstallMessageHandler(previous);
    capturedLog = nullptr;

    auto* label = win->findChild<QLabel*>("label_waiting");
    QVERIFY(label);
    QVERIFY(label->movie());
    QCOMPARE(label->movie()->isValid(), present);
    QCOMPARE(log.contains("GIF is not valid or not found"), !present);
    if (present) {
        QCOMPARE(label->movie()->state(), QMovie::Running);
    } else {
        QVERIFY(label->movie()->state() != QMovie::Running);
    }
    QVERIFY(win->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(win->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(win->styleSheet(), QString("background: transparent;"));
}

void BusyIndicatorTest::centresOverAnchor()
{
    QWidget anchor;
    anchor.setGeometry(50, 60, 800, 500);
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    WaitingWin win(&anchor);
    win.show();
    const QPoint g = anchor.mapToGlobal(QPoint(0, 0));
    QCOMPARE(win.pos(), QPoint(g.x() + (anchor.width() - win.width()) / 2,
                               g.y() + (anchor.height() - win.height()) / 2));
}

QTEST_MAIN(BusyIndicatorTest)
#include "tst_BusyIndicator.moc"
