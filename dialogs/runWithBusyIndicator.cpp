#include "dialogs/runWithBusyIndicator.h"

#include "dialogs/WaitingWin.h"
#include "dialogs/WorkerThread.h"

#include <QObject>

#include <memory>
#include <utility>

void runWithBusyIndicator(QWidget* anchor, std::function<void()> task) {
    if (!task) {
        return;  // nothing would ever close the indicator
    }
    WaitingWin waitingWin(anchor);
    std::unique_ptr<WorkerThread> worker(new WorkerThread(std::move(task), nullptr));
    QObject::connect(worker.get(), &WorkerThread::taskCompleted, &waitingWin, &WaitingWin::close);
    worker->start();
    waitingWin.exec();
    // The indicator closes only on taskCompleted, so the thread is at most
    // returning from run(); it is released only once it has finished.
    worker->wait();
}
