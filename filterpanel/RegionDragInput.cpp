/*
 * Watches the view's viewport for Shift+left-button drags. The press starts a rubber band at the
 * pointer, and each move stretches the band to the pointer. The release hides the band, turns the
 * two widget points into a rectangle of image pixels clipped to the image, and emits it unless it
 * is empty. Events of a drag are consumed; all others go on to the view.
 */
#include "filterpanel/RegionDragInput.h"

#include <QGraphicsView>
#include <QMouseEvent>
#include <QRubberBand>

RegionDragInput::RegionDragInput(QGraphicsView* view, QSize imageSize)
    : QObject(view), view(view), viewport(view->viewport()), imageSize(imageSize)
{
    // Installed on the viewport rather than the view, because a graphics view's mouse events
    // arrive at its viewport.
    viewport->installEventFilter(this);
}

QRect RegionDragInput::imageRectOf(const QPoint& a, const QPoint& b) const
{
    const QPointF p = view->mapToScene(a);
    const QPointF q = view->mapToScene(b);
    const int x0 = int(std::floor(std::min(p.x(), q.x())));
    const int y0 = int(std::floor(std::min(p.y(), q.y())));
    const int x1 = int(std::ceil(std::max(p.x(), q.x())));
    const int y1 = int(std::ceil(std::max(p.y(), q.y())));
    // The low corner is floored and the high one ceiled, so every pixel the band touches is taken;
    // QRect's bottom-right is inclusive, hence x1 - 1. E.g. scene x from 10.3 to 12.6 gives x0 =
    // 10, x1 = 13, pixels 10..12, width 3. A drag wholly outside the image clips to an empty
    // rectangle.
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)).intersected(QRect(QPoint(0, 0), imageSize));
}

bool RegionDragInput::eventFilter(QObject* watched, QEvent* event)
{
    // Compared with the viewport kept at the start: while the view is
    // destroyed, its viewport still sends events, and the view is no longer
    // one to ask.
    if (watched != viewport) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton || !(e->modifiers() & Qt::ShiftModifier)) return false;
            dragging = true;
            origin = e->position().toPoint();
            // Made once, as a child of the viewport, and reused by every later drag.
            if (!band) band = new QRubberBand(QRubberBand::Rectangle, viewport);
            band->setGeometry(QRect(origin, QSize()));
            band->show();
            return true;
        }
        case QEvent::MouseMove: {
            if (!dragging) return false;
            auto* e = static_cast<QMouseEvent*>(event);
            // normalized() keeps the geometry valid when the pointer is left of or above the
            // origin.
            band->setGeometry(QRect(origin, e->position().toPoint()).normalized());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!dragging) return false;
            auto* e = static_cast<QMouseEvent*>(event);
            dragging = false;
            band->hide();
            const QRect r = imageRectOf(origin, e->position().toPoint());
            // The release is consumed even when nothing is emitted, so a drag that misses the
            // image does nothing.
            if (!r.isEmpty()) emit regionDrawn(r);
            return true;
        }
        default:
            return false;
    }
}
