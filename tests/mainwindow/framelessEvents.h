#pragma once

#include <QCoreApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QWidget>

// Synthesised pointer events for the frameless window, as the toolkit
// delivers them: hover moves in window coordinates, presses and releases
// that reached the window.

// The pointer moved to `global`; the hover event carries window coordinates.
inline void hoverTo(QWidget& window, const QPoint& global)
{
    const QPointF local = QPointF(global - window.geometry().topLeft());
    QHoverEvent event(QEvent::HoverMove, local, QPointF(global), local);
    QCoreApplication::sendEvent(&window, &event);
}

inline void hoverAt(QWidget& window, const QPoint& local)
{
    hoverTo(window, window.geometry().topLeft() + local);
}

inline void pressOn(QWidget& window, const QPoint& local, Qt::MouseButton button)
{
    const QPointF global = QPointF(window.geometry().topLeft() + local);
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(local), QPointF(local), global, button,
                      button, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

inline void releaseOn(QWidget& window, const QPoint& local, Qt::MouseButton button)
{
    const QPointF global = QPointF(window.geometry().topLeft() + local);
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(local), QPointF(local), global, button,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}
