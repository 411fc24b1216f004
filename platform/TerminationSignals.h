// The session asking the program to end: SIGTERM (a logout, a service
// manager, `kill`), SIGINT (Ctrl+C in the terminal it was started from) and
// SIGHUP (that terminal closed). Each arrives as the received() signal on
// the thread that made the object, through its event loop, so the program
// can end the way its close button ends it: a recording in progress closed
// properly, the settings written. A second such signal while the first is
// handled ends the program at once, as it would have without us.
//
// One object at a time; on systems without these signals it never emits.
#pragma once

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

signals:
    void received(int signalNumber);

private slots:
    void readSignal();

private:
    QSocketNotifier* notifier = nullptr;
};
