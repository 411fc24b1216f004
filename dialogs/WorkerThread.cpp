#include "dialogs/WorkerThread.h"

#include <QDebug>

#include <utility>

WorkerThread::WorkerThread(std::function<void()> task, QObject* parent)
    : QThread(parent), task(std::move(task)) {}

void WorkerThread::run() {
    if (!task) {
        return;
    }
    task();
    qDebug() << "run end";
    emit taskCompleted();
}
