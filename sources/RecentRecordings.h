#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The recordings opened last, newest first, at most kMaxCount, each once.
// Paths are kept absolute and clean; the list knows nothing of menus or
// files on disk.
class RecentRecordings : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxCount = 5;

    // Starts from a stored list (cleaned: empty entries and repeats go, the
    // list is cut to kMaxCount).
    explicit RecentRecordings(const QStringList& stored, QObject* parent = nullptr);

    const QStringList& paths() const { return list; }

    // Puts path first (moving it there if it is listed already).
    void add(const QString& path);
    // Takes path off the list; false when it was not listed.
    bool remove(const QString& path);

Q_SIGNALS:
    void changed(const QStringList& paths);

private:
    static QString normalised(const QString& path);
    int indexOf(const QString& path) const;

    QStringList list;
};
