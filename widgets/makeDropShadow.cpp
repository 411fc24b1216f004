/*
 * Builds the centred grey blurred shadow for frameless windows; the window owns it as its parent.
 */
#include "widgets/makeDropShadow.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>
#include <QWidget>

QGraphicsDropShadowEffect* makeDropShadow(QWidget* window)
{
    auto* shadow = new QGraphicsDropShadowEffect(window);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor("#444444"));
    shadow->setBlurRadius(30);
    return shadow;
}
