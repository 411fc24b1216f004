/*
 * Keeps a menu's recent-recording entries in step with a RecentRecordings list: each change of the
 * list rebuilds them, and choosing one either asks for the file or, when the file is gone, takes
 * it off the list.
 */
#include "mainwindow/RecentRecordingsMenu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "sources/RecentRecordings.h"

RecentRecordingsMenu::RecentRecordingsMenu(QMenu* menu, QAction* before, RecentRecordings* recent)
    : QObject(menu), menu(menu), before(before), recent(recent)
{
    // Entries carry their tooltips (the full paths).
    menu->setToolTipsVisible(true);
    connect(recent, &RecentRecordings::changed, this, &RecentRecordingsMenu::rebuild);
    rebuild();
}

void RecentRecordingsMenu::rebuild()
{
    for (QAction* action : actions) {
        menu->removeAction(action);
        // Deleted later, not at once: a rebuild can start from inside an entry's own triggered
        // signal, if removing a missing path in choose makes the list report a change, and that
        // entry must outlive the emission.
        action->deleteLater();
    }
    actions.clear();
    const QStringList& paths = recent->paths();
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths[i];
        QString name = QFileInfo(path).fileName();
        name.replace('&', "&&");  // a literal ampersand, not a mnemonic
        auto* action = new QAction(QString("&%1 %2").arg(i + 1).arg(name), menu);
        action->setToolTip(path);
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path]() { choose(path); });
        menu->insertAction(before, action);
        actions.append(action);
    }
    if (!actions.isEmpty()) {
        // Kept with the entries so that the next rebuild removes it too.
        actions.append(menu->insertSeparator(before));
    }
}

void RecentRecordingsMenu::choose(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        recent->remove(path);
        emit missing(path);
        return;
    }
    emit openRequested(path);
}
