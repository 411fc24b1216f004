#include "sources/RecordingLossCheck.h"

#include <QDebug>

#include "orvane/driver.h"
#include "platform/driverPath.h"

RecordingLossCheck::RecordingLossCheck(QObject* parent) : QObject(parent) {}

RecordingLossCheck::~RecordingLossCheck()
{
    if (counter.joinable()) counter.join();
}

void RecordingLossCheck::recordingStarted(const QString& path_, bool streamOn)
{
    path = path_;
    covered = streamOn;
    deliveredEvents = 0;
    counting = streamOn;
}

void RecordingLossCheck::streamStopped()
{
    covered = false;
    counting = false;
}

void RecordingLossCheck::recordingStopping()
{
    counting = false;
}

void RecordingLossCheck::recordingStopped()
{
    counting = false;
    if (!covered) return;
    covered = false;
    const uint64_t delivered = deliveredEvents.load();
    if (counter.joinable()) counter.join();  // the previous recording's count
    const std::string file = driverPath(path);
    const QString shownPath = path;
    counter = std::thread([this, file, shownPath, delivered] {
        auto reader = orvane::DvsFileReader::createFileReader(file);
        if (!reader) return;  // the recording could not be written: the driver has said why
        reader->loadFile();
        const uint64_t written = reader->getEventCount();
        // Back to the GUI thread; dropped with this object if it is gone.
        // Queued by slot name: the call's arguments are then made inside
        // Qt, whose event queue hands them over.
        QMetaObject::invokeMethod(this, "report", Qt::QueuedConnection, Q_ARG(QString, shownPath),
                                  Q_ARG(quint64, written), Q_ARG(quint64, delivered));
    });
}

void RecordingLossCheck::report(const QString& recording, quint64 written, quint64 delivered)
{
    emit recordingChecked(recording, written, delivered);
    if (written < delivered) emit eventsLost(recording, delivered - written, delivered);
}
