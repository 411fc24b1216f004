/*
 * Sets the widget's window flags to frameless only, then ORs in the tool, stay-on-top and
 * system-menu hints the arguments ask for.
 */
#include "widgets/applyFramelessFlags.h"

#include <QWidget>

void applyFramelessFlags(QWidget* widget, bool asTool, bool stayOnTop, bool withSystemMenu)
{
    // Replaces every earlier flag, so the result depends only on the four arguments.
    widget->setWindowFlags(Qt::FramelessWindowHint);
    if (asTool) widget->setWindowFlags(widget->windowFlags() | Qt::Tool);
    if (stayOnTop) widget->setWindowFlags(widget->windowFlags() | Qt::WindowStaysOnTopHint);
    if (withSystemMenu)
        widget->setWindowFlags(widget->windowFlags() | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
}
