#pragma once

#include <QGraphicsView>

// A graphics view that zooms with the wheel between fixed limits, pans by
// dragging and refits the scene on double-click.
class CustomGraphicsView : public QGraphicsView {
    Q_OBJECT

public:
    explicit CustomGraphicsView(QWidget* parent = nullptr);

    double scaleFactor() const { return currentScale; }

public Q_SLOTS:
    // One zoom step in or out, within the limits (one wheel notch each).
    void zoomIn();
    void zoomOut();
    // Refits the scene into the view (as a double click does).
    void fitToView();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double currentScale = 1.0;  // zoom factor relative to the last fit
    double minScale = 1.0;      // zooming out stops at this factor
    double maxScale = 50.0;     // zooming in stops at this factor
};
