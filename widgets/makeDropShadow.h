#pragma once

class QGraphicsDropShadowEffect;
class QWidget;

// The drop shadow of the frameless windows: #444444, blurred over 30 px, with
// no offset, owned by `window` (set it with QWidget::setGraphicsEffect).
QGraphicsDropShadowEffect* makeDropShadow(QWidget* window);
