// A thread that runs one blocking task and reports when it has returned.
#pragma once

#include <QThread>

#include <atomic>
#include <functional>

class WorkerThread : public QThread {
    Q_OBJECT

public:
    WorkerThread(std::function<void()> task, QObject* parent);
    ~WorkerThread() override;

signals:
    // Emitted on the worker thread once the task has returned.
    void taskCompleted();

protected:
    void run() override;

private:
    std::function<void()> task;  // the operation to run on the thread
    // Set when run() returns and read by the destructor. QThread::wait()
    // already orders everything run() and the task did before the release,
    // but through Qt's own code, which race detectors cannot follow; this
    // gives them the same order (and the caller's view of the task's work).
    std::atomic<bool> runReturned{false};
};
