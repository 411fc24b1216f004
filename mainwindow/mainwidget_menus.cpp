// The File, Device and Help menus of the title bar. Every chosen entry
// reaches openActionSlot.
#include "mainwindow/MainWidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "mainwindow/menuActionTexts.h"
#include "mainwindow/ui_MainWidget.h"
#include "widgets/DesktopCompositing.h"
#include "widgets/setSquareCorners.h"

namespace {

// The style of the title-bar menus: light blue, rounded lower corners, items
// dark blue when hovered. They differ only in the menu's border, the space
// right of the entries and the entries' font.
QString titleBarMenuStyle(const char* border, int rightPadding, const char* itemFont)
{
    return QString(
               "QMenu{background:#E8F8FF;%1 margin:0px; border-bottom-left-radius:5px; "
               "border-bottom-right-radius:5px;}"
               "QMenu::item{margin:0px; padding:9px %2px 9px 10px; %3 color:#575757; "
               "font-size:12px;}"
               "QMenu::item:hover{background-color:#004B6A; color:#FFFFFF;}"
               "QMenu::item:selected{background-color:#004B6A; color:#FFFFFF;}"
               "QMenu::separator{height:1px; background:1px solid #004B6A;}")
        .arg(QLatin1String(border))
        .arg(rightPadding)
        .arg(QLatin1String(itemFont));
}

// A title-bar button whose menu was open keeps its hover colour after the
// menu closes: the pointer left the button while the menu held it, and no
// leave event reaches the button (an entry that opens a dialog keeps it
// from the pointer even longer). Once the menu has gone, the button is told
// that the pointer left it, unless the pointer is over it.
void leaveButtonAfterMenu(QPushButton* button, QMenu* menu)
{
    QObject::connect(menu, &QMenu::aboutToHide, button, [button]() {
        QTimer::singleShot(0, button, [button]() {
            if (!button->underMouse() || button->rect().contains(button->mapFromGlobal(QCursor::pos())))
                return;
            button->setAttribute(Qt::WA_UnderMouse, false);
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(button, &leave);
            button->update();
        });
    });
}

// Rounded translucent lower corners only where the desktop composites; square
// ones elsewhere, where the transparent corner pixels would show black.
void roundCornersWhereComposited(QMenu* menu)
{
    DesktopCompositing* compositing = DesktopCompositing::instance();
    setSquareCorners(menu, !compositing->composites());
    QObject::connect(compositing, &DesktopCompositing::compositingChanged, menu,
                     [menu](bool composites) { setSquareCorners(menu, !composites); });
}

}  // namespace

void MainWidget::initFileMenu()
{
    fileMenu = new QMenu(this);
    fileMenu->setStyleSheet(titleBarMenuStyle("", 35, "font:12px;"));
    fileMenu->setAttribute(Qt::WA_TranslucentBackground);
    roundCornersWhereComposited(fileMenu);
    auto* openRecordingAction = new QAction(menu_text::kOpenRecording, fileMenu);
    auto* recordingInfoAction = new QAction(menu_text::kRecordingInformation, fileMenu);
    auto* exportFrameAction = new QAction(menu_text::kExportFrame, fileMenu);
    auto* exportVideoAction = new QAction(menu_text::kExportVideo, fileMenu);
    auto* quitAction = new QAction(menu_text::kQuit, fileMenu);
    fileMenu->addAction(openRecordingAction);
    fileMenu->addAction(recordingInfoAction);
    fileMenu->addSeparator();
    fileMenu->addAction(exportFrameAction);
    fileMenu->addAction(exportVideoAction);
    fileMenu->addSeparator();
    fileMenu->addAction(quitAction);
    ui->pb_menu_file->setMenu(fileMenu);
    leaveButtonAfterMenu(ui->pb_menu_file, fileMenu);
    connect(fileMenu, &QMenu::triggered, this, &MainWidget::openActionSlot);
    // A video comes from a recording only.
    connect(fileMenu, &QMenu::aboutToShow, this,
            [this, exportVideoAction] { exportVideoAction->setEnabled(sourceMode == kRecording); });
}

void MainWidget::initDeviceMenu()
{
    deviceMenu = new QMenu(this);
    deviceMenu->setStyleSheet(
        titleBarMenuStyle(" border:none;", 88, "font:normal normal normal 12px/16px Noto Sans Myanmar;"));
    deviceMenu->setAttribute(Qt::WA_TranslucentBackground);
    roundCornersWhereComposited(deviceMenu);
    auto* openCameraAction = new QAction(menu_text::kOpenCamera, deviceMenu);
    deviceMenu->addAction(openCameraAction);
    deviceMenu->addSeparator();
    ui->pb_menu_device->setMenu(deviceMenu);
    leaveButtonAfterMenu(ui->pb_menu_device, deviceMenu);
    connect(deviceMenu, &QMenu::triggered, this, &MainWidget::openActionSlot);
}

void MainWidget::initHelpMenu()
{
    helpMenu = new QMenu(this);
    helpMenu->setStyleSheet(titleBarMenuStyle(" border:0px;", 88, "font:12px;"));
    helpMenu->setAttribute(Qt::WA_TranslucentBackground);
    roundCornersWhereComposited(helpMenu);
    auto* aboutAction = new QAction(menu_text::kAboutUs, helpMenu);
    helpMenu->addAction(aboutAction);
    ui->pb_menu_help->setMenu(helpMenu);
    leaveButtonAfterMenu(ui->pb_menu_help, helpMenu);
    connect(helpMenu, &QMenu::triggered, this, &MainWidget::openActionSlot);
}
