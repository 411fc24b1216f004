#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QGraphicsView;
class QRubberBand;
class QWidget;

// Shift+drag on the image view draws the region of interest: a rubber band
// follows the pointer, and the release reports the rectangle in the image's
// pixels (the scene's coordinates, clipped to the image). A drag without
// Shift is left to the view (panning).
class RegionDragInput : public QObject {
    Q_OBJECT

public:
    // imageSize: the frame's width and height in the scene.
    RegionDragInput(QGraphicsView* view, QSize imageSize);
    // The frame's size changed (a recording of another size).
    void setImageSize(QSize size) { imageSize = size; }

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // x, y, width, height in image pixels; never empty.
    void regionDrawn(const QRect& imageRect);

private:
    QRect imageRectOf(const QPoint& a, const QPoint& b) const;

    QGraphicsView* view;
    QWidget* viewport;  // the view's, where the drag is drawn
    QSize imageSize;
    QRubberBand* band = nullptr;
    QPoint origin;
    bool dragging = false;
};
