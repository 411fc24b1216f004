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
    // Set when run() returns and read by the destructor, so that everything
    // run() did is ordered before the release in terms that race detectors
    // see (Qt's own end-of-thread handshake uses futexes they cannot follow).
    std::atomic<bool> runReturned{false};
};
