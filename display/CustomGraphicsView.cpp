/*
 * A graphics view that pans by dragging and zooms in 1.1 steps about the cursor on each wheel
 * event. It fits the whole scene on a double-click. currentScale tracks the zoom relative to the
 * last fit or resize and is checked against minScale and maxScale before each step.
 */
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
    // Wheel zooms scale about the point under the mouse; resizing keeps no anchor.
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setContentsMargins(0, 0, 0, 0);
    setStyleSheet("border: 0px;");
}

void CustomGraphicsView::fitToView()
{
    // fitInView sets its own transform, so the step count restarts from 1.0 here.
    currentScale = 1.0;
    if (scene()) fitInView(scene()->sceneRect(), Qt::KeepAspectRatio);
}

// Both limits are tested before the step, so the factor may end one step
// beyond a limit.
void CustomGraphicsView::zoomIn()
{
    if (currentScale < maxScale) {
        scale(kZoomStep, kZoomStep);
        currentScale *= kZoomStep;
    }
}

void CustomGraphicsView::zoomOut()
{
    if (currentScale > minScale) {
        // Dividing by the same step undoes one zoomIn: 1.1 followed by 1 / 1.1 brings currentScale
        // back to about 1.0.
        scale(1.0 / kZoomStep, 1.0 / kZoomStep);
        currentScale /= kZoomStep;
    }
}

void CustomGraphicsView::mouseDoubleClickEvent(QMouseEvent* event)
{
    fitToView();
    QGraphicsView::mouseDoubleClickEvent(event);
}

void CustomGraphicsView::wheelEvent(QWheelEvent* event)
{
    // A positive vertical delta, the wheel turned away from the user, zooms in; any other delta,
    // zero included, zooms out.
    if (event->angleDelta().y() > 0)
        zoomIn();
    else
        zoomOut();
    // The wheel never scrolls the view.
    event->accept();
}

void CustomGraphicsView::resizeEvent(QResizeEvent* event)
{
    currentScale = 1.0;
    QGraphicsView::resizeEvent(event);
}
