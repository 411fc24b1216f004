/*
 * Keeps recently opened paths in clean absolute form, newest first; every lookup compares
 * normalised paths, ignoring case on Windows, and add and remove emit changed only when the list
 * actually changes.
 */
#include "sources/RecentRecordings.h"

#include <QDir>
#include <QFileInfo>

RecentRecordings::RecentRecordings(const QStringList& stored, QObject* parent) : QObject(parent)
{
    for (const QString& path : stored) {
        // Entries are compared after normalising, so two spellings of one file keep only the
        // first.
        if (path.trimmed().isEmpty() || indexOf(path) >= 0) {
            continue;
        }
        list.append(normalised(path));
        if (list.size() == kMaxCount) {
            break;
        }
    }
}

QString RecentRecordings::normalised(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

int RecentRecordings::indexOf(const QString& path) const
{
    const QString wanted = normalised(path);
#if defined(Q_OS_WIN)
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].compare(wanted, cs) == 0) {
            return i;
        }
    }
    return -1;
}

void RecentRecordings::add(const QString& path)
{
    const int at = indexOf(path);
    // Already first: nothing moves and no signal is sent.
    if (at == 0) {
        return;
    }
    if (at > 0) {
        list.removeAt(at);
    }
    list.prepend(normalised(path));
    // Prepending to a full list of 5 makes 6, so the oldest goes.
    while (list.size() > kMaxCount) {
        list.removeLast();
    }
    emit changed(list);
}

bool RecentRecordings::remove(const QString& path)
{
    const int at = indexOf(path);
    if (at < 0) {
        return false;
    }
    list.removeAt(at);
    emit changed(list);
    return true;
}
