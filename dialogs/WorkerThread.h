// A thread that runs one blocking task and reports when it has returned.
#pragma once

#include <QThread>

#include <functional>

class WorkerThread : public QThread {
    Q_OBJECT

public:
    WorkerThread(std::function<void()> task, QObject* parent);

signals:
    // Emitted on the worker thread once the task has returned.
    void taskCompleted();

protected:
    void run() override;

private:
    std::function<void()> task;  // the operation to run on the thread
};
