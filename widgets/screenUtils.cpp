/*
 * Finds the screen under the pointer and places windows relative to it or to another widget,
 * moving them by truncated halves of the size differences.
 */
#include "widgets/screenUtils.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

int screenUnderPointer()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With one screen the pointer test is pointless; with none, 0 is still returned, so callers
    // must check for an empty list.
    if (screens.size() <= 1) return 0;
    const QPoint pointer = QCursor::pos();
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i)->geometry().contains(pointer)) return i;
    }
    return 0;
}

QRect screenRectUnderPointer(bool available)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Guards the at() below, since screenUnderPointer returns 0 even with no screens.
    if (screens.isEmpty()) return QRect();
    const QScreen* screen = screens.at(screenUnderPointer());
    return available ? screen->availableGeometry() : screen->geometry();
}

QPoint centeredPosition(const QRect& area, const QSize& size)
{
    // Example: area 0,0 1920x1080 and size 801x600 give x = 960 - 400 = 560, y = 540 - 300 = 240.
    return QPoint(area.x() + area.width() / 2 - size.width() / 2,
                  area.y() + area.height() / 2 - size.height() / 2);
}

void centerOnScreen(QWidget* window)
{
    const QSize size(window->width(), window->height());
    window->move(centeredPosition(screenRectUnderPointer(true), size));
}

void centerOverWidget(QWidget* window, const QWidget* anchor)
{
    const QPoint g = anchor->mapToGlobal(QPoint(0, 0));
    window->move(g.x() + (anchor->width() - window->width()) / 2,
                 g.y() + (anchor->height() - window->height()) / 2);
}
