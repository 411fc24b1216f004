#include "display/CustomGraphicsView.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace {
constexpr double kZoomStep = 1.1;
}

CustomGraphicsView::CustomGraphicsView(QWidget* parent) : QGraphicsView(parent)
{
    setDragMode(QGraphicsView::ScrollHandDrag);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setContentsMargins(0, 0, 0, 0);
    setStyleSheet("border: 0px;");
}

void CustomGraphicsView::mouseDoubleClickEvent(QMouseEvent* event)
{
    currentScale = 1.0;
    if (scene())
        fitInView(scene()->sceneRect(), Qt::KeepAspectRatio);
    QGraphicsView::mouseDoubleClickEvent(event);
}

void CustomGraphicsView::wheelEvent(QWheelEvent* event)
{
    // Both limits are tested before the step, so the factor may end one step
    // beyond a limit.
    if (event->angleDelta().y() > 0) {
        if (currentScale < maxScale) {
            scale(kZoomStep, kZoomStep);
            currentScale *= kZoomStep;
        }
    } else if (currentScale > minScale) {
        scale(1.0 / kZoomStep, 1.0 / kZoomStep);
        currentScale /= kZoomStep;
    }
    // The wheel never scrolls the view.
    event->accept();
}

void CustomGraphicsView::resizeEvent(QResizeEvent* event)
{
    currentScale = 1.0;
    QGraphicsView::resizeEvent(event);
}
