// Frameless window behaviour of the main window: the shadow, moving and
// resizing by the pointer, and the title-bar buttons.
#include "mainwindow/MainWidget.h"

#include "widgets/makeDropShadow.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHoverEvent>
#include <QMouseEvent>

#include "mainwindow/ui_MainWidget.h"
#include "widgets/DesktopCompositing.h"
#include "widgets/screenUtils.h"
#include "widgets/setFrameExtents.h"
#include "widgets/setSquareCorners.h"

namespace {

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

const Qt::CursorShape kRegionCursors[RegionCount] = {
    Qt::SizeHorCursor,   Qt::SizeHorCursor,   Qt::SizeVerCursor,   Qt::SizeVerCursor,
    Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
};

const char* const kTitleBarMaximisedStyle =
    "QWidget#widget_title_bar{background: #004B6A;border-top-left-radius:0px;"
    "border-top-right-radius:0px;border-bottom-left-radius:0px;"
    "border-bottom-right-radius:0px; }";
const char* const kTitleBarNormalStyle =
    "QWidget#widget_title_bar{background: #004B6A;border-top-left-radius:9px;"
    "border-top-right-radius:9px;border-bottom-left-radius:0px;"
    "border-bottom-right-radius:0px; }";

}  // namespace

void MainWidget::setWindowShadow(bool on)
{
    if (on) {
        setGraphicsEffect(makeDropShadow(this));
        setContentsMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin);
        ui->gridLayout_board->setContentsMargins(9, 9, 9, 9);
    } else {
        setGraphicsEffect(nullptr);
        setContentsMargins(0, 0, 0, 0);
        ui->gridLayout_board->setContentsMargins(0, 0, 0, 0);
    }
}

bool MainWidget::drawsShadowFrame() const
{
    return !windowMaximised && DesktopCompositing::instance()->composites();
}

void MainWidget::updateWindowFrame()
{
    const bool framed = drawsShadowFrame();
    // Also when plain from the start: the layout comes with a 1-pixel margin.
    const bool shadowOn = graphicsEffect() != nullptr;
    if (framed != shadowOn || (!framed && ui->gridLayout_board->contentsMargins() != QMargins()))
        setWindowShadow(framed);
    const QString titleBarStyle = framed ? kTitleBarNormalStyle : kTitleBarMaximisedStyle;
    if (ui->widget_title_bar->styleSheet() != titleBarStyle)
        ui->widget_title_bar->setStyleSheet(titleBarStyle);
    setSquareCorners(ui->widget_center, !framed);
    const int band = framed ? shadowMargin + ui->gridLayout_board->contentsMargins().left() : 0;
    setMinimumSize(frameMinimumSize + 2 * QSize(band, band));
    setFrameExtents(this, QMargins(band, band, band, band));
}

void MainWidget::followCompositing()
{
    if (windowMaximised) {
        updateWindowFrame();
        return;
    }
    // Read before the switch: a new minimum size may already resize the window.
    const QRect frame =
        geometry().marginsRemoved(contentsMargins() + ui->gridLayout_board->contentsMargins());
    updateWindowFrame();
    setGeometry(frame.marginsAdded(contentsMargins() + ui->gridLayout_board->contentsMargins()));
}

void MainWidget::showEvent(QShowEvent* event)
{
    // The native window exists from here on; tell the window manager where
    // the frame is before the window is mapped.
    updateWindowFrame();
    QWidget::showEvent(event);
}

void MainWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const bool byWindowManager = isMaximized() || isFullScreen();
        if (byWindowManager != maximisedByWindowManager) {
            maximisedByWindowManager = byWindowManager;
            windowMaximised = byWindowManager;
            ui->pb_win_max->setChecked(byWindowManager);
            updateWindowFrame();
        }
    }
    QWidget::changeEvent(event);
}

bool MainWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched == ui->widget_title_bar) {
        ui->pb_win_max->click();
        return true;
    }
    if (watched != this) return QWidget::eventFilter(watched, event);

    switch (event->type()) {
        case QEvent::Resize: {
            const int w = width();
            const int h = height();
            const int b = resizeBorder;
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
        case QEvent::HoverMove: {
            // The pointer in the window's coordinates as they are now. The
            // event's own window position was taken when the pointer moved;
            // if the window moved or resized since (an earlier move still
            // queued on a busy machine), that position would count the
            // window's change twice and the drag would overshoot.
            const QPoint p = mapFromGlobal(static_cast<QHoverEvent*>(event)->globalPosition().toPoint());
            if (resizeByEdges) {
                Qt::CursorShape shape = Qt::ArrowCursor;
                for (int i = 0; i < RegionCount; ++i) {
                    if (regionRects[i].contains(p)) {
                        shape = kRegionCursors[i];
                        break;
                    }
                }
                setCursor(shape);
            }
            const int dx = p.x() - pressPos.x();
            const int dy = p.y() - pressPos.y();
            if (moveByDrag && dragging) move(x() + dx, y() + dy);
            if (resizeByEdges) resizeByRegion(dx, dy);
            break;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            pressPos = mouse->position().toPoint();
            pressGeometry = geometry();
            if (mouse->button() != Qt::LeftButton) break;
            bool inRegion = false;
            for (int i = 0; i < RegionCount; ++i) {
                if (regionRects[i].contains(pressPos)) {
                    regionGrabbed[i] = true;
                    inRegion = true;
                    break;
                }
            }
            if (!inRegion) dragging = true;
            break;
        }
        case QEvent::MouseButtonRelease:
            setCursor(Qt::ArrowCursor);
            dragging = false;
            for (int i = 0; i < RegionCount; ++i) regionGrabbed[i] = false;
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWidget::resizeByRegion(int dx, int dy)
{
    int region = 0;
    while (region < RegionCount && !regionGrabbed[region]) ++region;
    if (region == RegionCount) return;

    const int rx = pressGeometry.x();
    const int ry = pressGeometry.y();
    const int rw = pressGeometry.width();
    const int rh = pressGeometry.height();
    const int minW = minimumWidth();
    const int minH = minimumHeight();

    switch (region) {
        case LeftEdge: {
            const int nw = width() - dx;
            if (nw >= minW) setGeometry(x() + dx, ry, nw, rh);
            break;
        }
        case RightEdge:
            setGeometry(rx, ry, rw + dx, rh);
            break;
        case TopEdge: {
            const int nh = height() - dy;
            if (nh >= minH) setGeometry(rx, y() + dy, rw, nh);
            break;
        }
        case BottomEdge:
            setGeometry(rx, ry, rw, rh + dy);
            break;
        case TopLeftCorner: {
            // Each call changes only the dimension that passed its minimum test:
            // a width or height below the minimum would be clamped by the toolkit
            // without moving the window, so the opposite edge would jump.
            const int nw = width() - dx;
            const int nh = height() - dy;
            if (nw >= minW) setGeometry(x() + dx, y(), nw, height());
            if (nh >= minH) setGeometry(x(), y() + dy, width(), nh);
            break;
        }
        case TopRightCorner: {
            const int nh = height() - dy;
            if (nh >= minH) setGeometry(x(), y() + dy, rw + dx, nh);
            break;
        }
        case BottomLeftCorner: {
            const int nw = width() - dx;
            const int nh = rh + dy;
            if (nw >= minW) setGeometry(x() + dx, y(), nw, height());
            if (nh >= minH) setGeometry(x(), y(), width(), nh);
            break;
        }
        case BottomRightCorner:
            setGeometry(x(), y(), rw + dx, rh + dy);
            break;
        default:
            break;
    }
}

void MainWidget::minimiseClicked()
{
    showMinimized();
}

void MainWidget::closeClicked()
{
    close();
}

void MainWidget::maximiseClicked()
{
    if (!savedGeometryValid) {
        savedGeometry = geometry();
        savedGeometryValid = true;
    }
    // Maximised by the window manager: it restores, and the state change
    // brings the frame back.
    if (maximisedByWindowManager) {
        showNormal();
        return;
    }

    QRect target;
    if (!windowMaximised) {
        windowMaximised = true;
        updateWindowFrame();
        savedGeometry = geometry();
        target = screenRectUnderPointer(true);
    } else {
        windowMaximised = false;
        updateWindowFrame();
        target = savedGeometry;
    }
    setGeometry(target);
}
