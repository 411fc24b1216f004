/*
 * Runs the stored task on the new thread, emits taskCompleted from that thread only when a task
 * was set, then marks run() as returned.
 */
#include "dialogs/WorkerThread.h"

#include <QDebug>

#include <utility>

WorkerThread::WorkerThread(std::function<void()> task, QObject* parent)
    : QThread(parent), task(std::move(task))
{
}

WorkerThread::~WorkerThread()
{
    // Released only once finished (see runWithBusyIndicator).
    runReturned.load(std::memory_order_acquire);
}

void WorkerThread::run()
{
    if (task) {
        task();
        qDebug() << "run end";
        emit taskCompleted();
    }
    runReturned.store(true, std::memory_order_release);
}
