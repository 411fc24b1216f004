#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class RecentRecordings;

// The recent recordings as entries of a menu, above a given entry and
// followed by a separator ("1 name.raw", the full path as tooltip). Nothing
// is shown for an empty list. A chosen entry whose file still exists asks for
// it to be opened; one whose file has gone is reported missing and taken off
// the list.
class RecentRecordingsMenu : public QObject {
    Q_OBJECT

public:
    RecentRecordingsMenu(QMenu* menu, QAction* before, RecentRecordings* recent);

    // The entries shown now, newest first.
    const QList<QAction*>& entries() const { return actions; }

Q_SIGNALS:
    void openRequested(const QString& path);
    // The file of a chosen entry no longer exists (path as it was listed).
    void missing(const QString& path);

private:
    void rebuild();
    void choose(const QString& path);

    QMenu* menu;
    QAction* before;
    RecentRecordings* recent;
    QList<QAction*> actions;  // the entries, then the separator
};
