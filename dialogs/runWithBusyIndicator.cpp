#include "dialogs/runWithBusyIndicator.h"

#include "dialogs/WaitingWin.h"
#include "dialogs/WorkerThread.h"

#include <QObject>

#include <memory>
#include <utility>

void runWithBusyIndicator(QWidget* anchor, std::function<void()> task)
{
    if (!task) {
        return;  // nothing would ever close the indicator
    }
    WaitingWin waitingWin(anchor);
    std::unique_ptr<WorkerThread> worker(new WorkerThread(std::move(task), nullptr));
    // Closed on taskCompleted rather than on QThread::finished: Qt's code
    // that emits finished still uses the worker after run() has returned,
    // where WorkerThread can no longer say (see runReturned) that it is done.
    QObject::connect(worker.get(), &WorkerThread::taskCompleted, &waitingWin, &WaitingWin::close);
    worker->start();
    waitingWin.exec();
    // The task has returned and the thread is leaving run(); the worker goes
    // once wait() says its thread has finished.
    worker->wait();
}
