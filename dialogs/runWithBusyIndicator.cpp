#include "dialogs/runWithBusyIndicator.h"

#include "dialogs/WaitingWin.h"
#include "dialogs/WorkerThread.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <utility>

void runWithBusyIndicator(QWidget* anchor, std::function<void()> task)
{
    if (!task) {
        return;  // nothing would ever close the indicator
    }
    // Set after the task, read once the indicator has closed: it makes
    // everything the task wrote visible to the caller.
    std::atomic<bool> taskDone{false};
    WaitingWin waitingWin(anchor);
    std::unique_ptr<WorkerThread> worker(new WorkerThread(
        [&taskDone, task = std::move(task)] {
            task();
            taskDone.store(true, std::memory_order_release);
        },
        nullptr));
    QObject::connect(worker.get(), &WorkerThread::taskCompleted, &waitingWin, &WaitingWin::close);
    worker->start();
    waitingWin.exec();
    // The indicator closes only on taskCompleted, so the task has returned and
    // the thread is at most leaving run(); it is released once it has finished.
    while (!taskDone.load(std::memory_order_acquire)) {
        QThread::yieldCurrentThread();
    }
    worker->wait();
}
