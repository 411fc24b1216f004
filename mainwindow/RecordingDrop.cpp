/*
 * Routes file drops onto the window through an event filter. Drag enter and drag move events are
 * accepted only when fileToOpen finds a local file. An accepted drop hands the path on through a
 * queued signal.
 */
#include "mainwindow/RecordingDrop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

RecordingDrop::RecordingDrop(QWidget* window) : QObject(window), window(window)
{
    window->setAcceptDrops(true);
    // Only the children that exist now are turned off; one added later that accepts drops would
    // take them for itself.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->acceptDrops()) {
            child->setAcceptDrops(false);
        }
    }
    window->installEventFilter(this);
}

QString RecordingDrop::fileToOpen(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls()) {
        return QString();
    }
    // Folders and URLs that are not local files are skipped, so the first URL that is a local
    // regular file wins.
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QFileInfo info(url.toLocalFile());
        if (info.isFile()) {
            return info.absoluteFilePath();
        }
    }
    return QString();
}

bool RecordingDrop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (fileToOpen(drag->mimeData()).isEmpty()) {
                drag->ignore();
            } else {
                drag->acceptProposedAction();
            }
            // Returning true keeps the window's own drag handling out, whether the drag was
            // accepted or ignored.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString path = fileToOpen(drop->mimeData());
            if (path.isEmpty()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            QTimer::singleShot(0, this, [this, path]() { emit openRequested(path); });
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}
