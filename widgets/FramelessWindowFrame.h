// Moving and resizing a frameless top-level window with the pointer.
//
// A press inside one of the eight resize regions along the window's edges
// arms a resize, a press anywhere else in the move area arms a move. Once
// the pointer has gone the toolkit's drag distance, the window system takes
// the drag over where the platform offers it (QWindow::startSystemMove /
// startSystemResize): on Wayland that is the only way a client window can
// move, and on X11 it lets the window manager snap and tile. Not at the
// press: a window manager that takes the pointer then would swallow the
// second click of a double click. Until then, elsewhere, and when the
// window system declines, the frame moves and resizes the window itself
// from the pointer moves that follow.
//
// The window forwards its events to handle(); nothing is consumed.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <Qt>

#include <functional>

class QEvent;
class QWidget;

class FramelessWindowFrame {
public:
    // Order of the resize regions in regionRects and regionGrabbed.
    enum Region {
        LeftEdge,
        RightEdge,
        TopEdge,
        BottomEdge,
        TopLeftCorner,
        TopRightCorner,
        BottomLeftCorner,
        BottomRightCorner,
        RegionCount
    };

    // resizeBorder is the thickness of each resize region; 0 for a window
    // that only moves.
    FramelessWindowFrame(QWidget* window, int resizeBorder);

    // Where a press may start a move, in the window's coordinates; by
    // default anywhere outside the resize regions.
    void setMoveArea(std::function<bool(const QPoint&)> contains) { moveArea = std::move(contains); }
    // Whether a press of another button than the left one in the move area
    // arms a move too (the window then moves by itself, never by the
    // window system); by default only the left button moves.
    void setAnyButtonMoves(bool on) { anyButtonMoves = on; }

    // Follows the window's resize, hover, mouse move, press and release events.
    void handle(QEvent* event);

    // The edges a region resizes.
    static Qt::Edges edgesOf(Region region);

    int resizeBorder;
    bool moveByDrag = true;     // a drag outside the resize regions moves the window
    bool resizeByEdges = true;  // a drag of a resize region resizes it
    bool dragging = false;      // a move is armed (until the release)
    QPoint pressPos;            // last press, in window coordinates
    QRect pressGeometry;        // the window's geometry at that press
    QList<bool> regionGrabbed;  // the region armed by the last press
    QList<QRect> regionRects;   // the regions, from the last resize event

private:
    void press(const QPoint& position, Qt::MouseButton button);
    void follow(const QPoint& globalPosition);
    // The drag goes to the window system once the pointer has gone far
    // enough; true when it took it.
    bool handOver(const QPoint& globalPosition);
    void resizeByRegion(int dx, int dy);
    // The window system takes the drag over; false where it cannot.
    bool startSystemMove();
    bool startSystemResize(Qt::Edges edges);

    QWidget* window;
    std::function<bool(const QPoint&)> moveArea;
    QPoint pressGlobalPos;      // the press, in screen coordinates
    bool handOverTried = true;  // once per armed press
    bool anyButtonMoves = false;
};
