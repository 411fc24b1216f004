// Frameless window behaviour of the main window: the shadow, moving and
// resizing by the pointer (widgets/FramelessWindowFrame), and the title-bar
// buttons.
#include "mainwindow/MainWidget.h"

#include "widgets/makeDropShadow.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>

#include "mainwindow/ui_MainWidget.h"
#include "widgets/DesktopCompositing.h"
#include "widgets/screenUtils.h"
#include "widgets/setFrameExtents.h"
#include "widgets/setSquareCorners.h"

namespace {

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
    if (watched == this) frame.handle(event);
    return QWidget::eventFilter(watched, event);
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
