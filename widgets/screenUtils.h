#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Index, in the application's screen list, of the screen whose geometry
// contains the pointer; 0 with at most one screen or when none contains it.
int screenUnderPointer();

// Available geometry (without task bars and docks) of the screen under the
// pointer when `available` is true, else its full geometry.
QRect screenRectUnderPointer(bool available);

// Top-left position that centres a window of `size` on `area`; every
// division truncates toward zero. A window larger than the area gets negative
// offsets from the area's origin.
QPoint centeredPosition(const QRect& area, const QSize& size);

// Moves a top-level window so that it is centred on the available area of
// the screen under the pointer.
void centerOnScreen(QWidget* window);

// Moves a window so that it is centred over another widget: the widget's
// top-left corner on the screen plus half the difference of the sizes, each
// half truncated toward zero.
void centerOverWidget(QWidget* window, const QWidget* anchor);
