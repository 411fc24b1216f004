#pragma once

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QTest>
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
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(local), QPointF(local), global, button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

inline void releaseOn(QWidget& window, const QPoint& local, Qt::MouseButton button)
{
    const QPointF global = QPointF(window.geometry().topLeft() + local);
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(local), QPointF(local), global, button,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

// The window's normal, shadowed state: the drop shadow, the window margins
// that hold it and the 9-pixel margins of the top layout.
inline void checkShadowOn(QWidget& window)
{
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(window.graphicsEffect());
    QVERIFY(shadow);
    QCOMPARE(shadow->offset(), QPointF(0, 0));
    QCOMPARE(shadow->color(), QColor("#444444"));
    QCOMPARE(shadow->blurRadius(), 30.0);
    QCOMPARE(window.contentsMargins(), QMargins(10, 10, 10, 10));
    auto* board = window.findChild<QGridLayout*>("gridLayout_board");
    QVERIFY(board);
    QCOMPARE(board->contentsMargins(), QMargins(9, 9, 9, 9));
}
