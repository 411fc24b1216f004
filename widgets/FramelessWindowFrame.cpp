/*
 * Gives a frameless QWidget moving by drag and resizing from its border, driven by the events its
 * owner passes to handle(). A Resize event lays out eight border regions. A press records the
 * pointer, the window's geometry and its global position, then arms either one region or a drag.
 * Each later hover or mouse move sets the cursor shape, moves or resizes the window directly and,
 * once past the start-drag distance, tries once to pass the drag to the window system; a release
 * disarms everything. Resize must reach handle() before any press for the regions to be hit.
 */
#include "widgets/FramelessWindowFrame.h"

#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

namespace {

// Entry i is the cursor for region i, so this order must follow the Region enumerators.
const Qt::CursorShape kRegionCursors[FramelessWindowFrame::RegionCount] = {
    Qt::SizeHorCursor,   Qt::SizeHorCursor,   Qt::SizeVerCursor,   Qt::SizeVerCursor,
    Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
};

}  // namespace

FramelessWindowFrame::FramelessWindowFrame(QWidget* window, int resizeBorder)
    : resizeBorder(resizeBorder), pressPos(0, 0), pressGeometry(0, 0, 0, 0), window(window)
{
    // All regions start released and empty, so a press before the first Resize grabs none and
    // falls through to moving.
    for (int i = 0; i < RegionCount; ++i) {
        regionGrabbed.append(false);
        regionRects.append(QRect(0, 0, 0, 0));
    }
}

Qt::Edges FramelessWindowFrame::edgesOf(Region region)
{
    switch (region) {
        case LeftEdge:
            return Qt::LeftEdge;
        case RightEdge:
            return Qt::RightEdge;
        case TopEdge:
            return Qt::TopEdge;
        case BottomEdge:
            return Qt::BottomEdge;
        case TopLeftCorner:
            return Qt::TopEdge | Qt::LeftEdge;
        case TopRightCorner:
            return Qt::TopEdge | Qt::RightEdge;
        case BottomLeftCorner:
            return Qt::BottomEdge | Qt::LeftEdge;
        case BottomRightCorner:
            return Qt::BottomEdge | Qt::RightEdge;
        default:
            return {};
    }
}

void FramelessWindowFrame::handle(QEvent* event)
{
    switch (event->type()) {
        case QEvent::Resize: {
            // Without a border the rectangles stay empty, and no press can grab a region.
            if (resizeBorder <= 0) break;
            const int w = window->width();
            const int h = window->height();
            const int b = resizeBorder;
            // Edges leave out the corner squares: for a 400 by 300 window with a border of 6, the
            // left edge starts at x 0, y 6 and is 6 wide by 288 high, and the top-left corner is
            // the 6 by 6 square at the origin.
            regionRects[LeftEdge] = QRect(0, b, b, h - 2 * b);
            regionRects[RightEdge] = QRect(w - b, b, b, h - 2 * b);
            regionRects[TopEdge] = QRect(b, 0, w - 2 * b, b);
            regionRects[BottomEdge] = QRect(b, h - b, w - 2 * b, b);
            regionRects[TopLeftCorner] = QRect(0, 0, b, b);
            regionRects[TopRightCorner] = QRect(w - b, 0, b, b);
            regionRects[BottomLeftCorner] = QRect(0, h - b, b, b);
            regionRects[BottomRightCorner] = QRect(w - b, h - b, b, b);
            break;
        }
        case QEvent::HoverMove:
            follow(static_cast<QHoverEvent*>(event)->globalPosition().toPoint());
            break;
        case QEvent::MouseMove:
            // A window with hover events follows those; the others follow
            // the moves of a held button.
            if (!window->testAttribute(Qt::WA_Hover))
                follow(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            break;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            press(mouse->position().toPoint(), mouse->button());
            break;
        }
        // Any button's release clears every grab and the drag, and the cursor that follow set goes
        // back to an arrow.
        case QEvent::MouseButtonRelease:
            if (resizeBorder > 0) window->setCursor(Qt::ArrowCursor);
            dragging = false;
            for (int i = 0; i < RegionCount; ++i) regionGrabbed[i] = false;
            break;
        default:
            break;
    }
}

void FramelessWindowFrame::press(const QPoint& position, Qt::MouseButton button)
{
    // pressPos stays in window coordinates for follow's deltas, and pressGlobalPos measures the
    // distance before a handover. Clearing handOverTried gives each press one handover attempt.
    pressPos = position;
    pressGeometry = window->geometry();
    pressGlobalPos = window->mapToGlobal(position);
    handOverTried = false;
    // Buttons other than the left never resize; they move only when anyButtonMoves is set and
    // moveArea, if there is one, accepts the point.
    if (button != Qt::LeftButton) {
        if (anyButtonMoves && (!moveArea || moveArea(pressPos))) dragging = true;
        return;
    }
    // A left press inside a region grabs it and starts no drag; outside every region it drags
    // unless moveArea refuses the point.
    for (int i = 0; i < RegionCount; ++i) {
        if (regionRects[i].contains(pressPos)) {
            regionGrabbed[i] = true;
            return;
        }
    }
    if (moveArea && !moveArea(pressPos)) return;
    dragging = true;
}

bool FramelessWindowFrame::handOver(const QPoint& globalPosition)
{
    // indexOf gives -1 when nothing is grabbed.
    const int region = int(regionGrabbed.indexOf(true));
    const bool moving = dragging && moveByDrag;
    const bool resizing = region >= 0 && resizeByEdges;
    if (handOverTried || (!moving && !resizing)) return false;
    // Waits until the pointer's Manhattan distance from the press reaches the start-drag distance:
    // with a distance of 10, a move of (6, 3) waits and (6, 4) tries.
    if ((globalPosition - pressGlobalPos).manhattanLength() <
        QGuiApplication::styleHints()->startDragDistance())
        return false;
    // Marked before trying, so a platform that refuses is not asked again during this press, and
    // the manual move or resize simply goes on.
    handOverTried = true;
    // Taken over, the drag is the window system's until the release, which
    // it keeps: nothing of ours stays armed.
    if (moving && startSystemMove()) {
        dragging = false;
        return true;
    }
    if (resizing && startSystemResize(edgesOf(Region(region)))) {
        regionGrabbed[region] = false;
        return true;
    }
    return false;
}

void FramelessWindowFrame::follow(const QPoint& globalPosition)
{
    // The pointer in the window's coordinates as they are now. An event's
    // own window position was taken when the pointer moved; if the window
    // moved or resized since (an earlier move still queued on a busy
    // machine), that position would count the window's change twice and the
    // drag would overshoot.
    const QPoint p = window->mapFromGlobal(globalPosition);
    // The cursor shape follows the pointer over the regions even with no button held, and becomes
    // an arrow off them.
    if (resizeByEdges && resizeBorder > 0) {
        Qt::CursorShape shape = Qt::ArrowCursor;
        for (int i = 0; i < RegionCount; ++i) {
            if (regionRects[i].contains(p)) {
                shape = kRegionCursors[i];
                break;
            }
        }
        window->setCursor(shape);
    }
    // Deltas from the press point in current window coordinates: pressed at (50, 20), a pointer
    // now at (53, 22) moves the window by (3, 2), after which the pointer maps to (50, 20) again,
    // so the deltas do not pile up.
    const int dx = p.x() - pressPos.x();
    const int dy = p.y() - pressPos.y();
    if (moveByDrag && dragging) window->move(window->x() + dx, window->y() + dy);
    // Called on every move; it returns at once unless a region is grabbed.
    if (resizeByEdges) resizeByRegion(dx, dy);
    // The window is where the pointer says; the window system goes on from
    // there.
    handOver(globalPosition);
}

void FramelessWindowFrame::resizeByRegion(int dx, int dy)
{
    // Finds the grabbed region; a press grabs at most one.
    int region = 0;
    while (region < RegionCount && !regionGrabbed[region]) ++region;
    if (region == RegionCount) return;

    QWidget* const w = window;
    const int rx = pressGeometry.x();
    const int ry = pressGeometry.y();
    const int rw = pressGeometry.width();
    const int rh = pressGeometry.height();
    const int minW = w->minimumWidth();
    const int minH = w->minimumHeight();

    switch (region) {
        case LeftEdge: {
            // The left edge moves the way a drag does: x shifts by dx and the width shrinks by the
            // same amount, so the right edge stays put. A width below the minimum skips the step
            // rather than let the toolkit clamp it and push the right edge.
            const int nw = w->width() - dx;
            if (nw >= minW) w->setGeometry(w->x() + dx, ry, nw, rh);
            break;
        }
        // The right edge's local x is measured from a fixed left edge, so the width is the press
        // width plus dx: pressed at x 398 on a 400-wide window, a pointer at 410 gives a width of
        // 412. With the origin fixed, the toolkit's clamp to the minimum moves no other edge.
        case RightEdge:
            w->setGeometry(rx, ry, rw + dx, rh);
            break;
        case TopEdge: {
            const int nh = w->height() - dy;
            if (nh >= minH) w->setGeometry(rx, w->y() + dy, rw, nh);
            break;
        }
        case BottomEdge:
            w->setGeometry(rx, ry, rw, rh + dy);
            break;
        case TopLeftCorner: {
            // Each call changes only the dimension that passed its minimum test:
            // a width or height below the minimum would be clamped by the toolkit
            // without moving the window, so the opposite edge would jump.
            const int nw = w->width() - dx;
            const int nh = w->height() - dy;
            if (nw >= minW) w->setGeometry(w->x() + dx, w->y(), nw, w->height());
            if (nh >= minH) w->setGeometry(w->x(), w->y() + dy, w->width(), nh);
            break;
        }
        // The left edge stays, so the width comes from the press geometry; the top moves as for
        // TopEdge, and both change only while the height passes its minimum.
        case TopRightCorner: {
            const int nh = w->height() - dy;
            if (nh >= minH) w->setGeometry(w->x(), w->y() + dy, rw + dx, nh);
            break;
        }
        // The width moves the left edge as for LeftEdge; the height grows from the press height
        // with the top fixed.
        case BottomLeftCorner: {
            const int nw = w->width() - dx;
            const int nh = rh + dy;
            if (nw >= minW) w->setGeometry(w->x() + dx, w->y(), nw, w->height());
            if (nh >= minH) w->setGeometry(w->x(), w->y(), w->width(), nh);
            break;
        }
        case BottomRightCorner:
            // The origin stays, so both sizes are the press sizes plus the deltas.
            w->setGeometry(w->x(), w->y(), rw + dx, rh + dy);
            break;
        default:
            break;
    }
}

bool FramelessWindowFrame::startSystemMove()
{
    QWindow* handle = window->windowHandle();
    // windowHandle is null until the widget has a native window, and startSystemMove answers false
    // where the platform cannot move windows; either way follow keeps moving the window itself.
    return handle != nullptr && handle->startSystemMove();
}

bool FramelessWindowFrame::startSystemResize(Qt::Edges edges)
{
    QWindow* handle = window->windowHandle();
    return handle != nullptr && handle->startSystemResize(edges);
}
