// The File, Device and Help menus of the title bar: each entry is one of the
// window's actions (WindowActions), connected to what it does.
#include "mainwindow/MainWidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "mainwindow/WindowActions.h"
#include "mainwindow/ui_MainWidget.h"
#include "sources/browserOpener.h"
#include "sources/makerWebSite.h"
#include "widgets/DesktopCompositing.h"
#include "widgets/askConfirmation.h"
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
    fileMenu->addAction(actions->openRecording);
    fileMenu->addAction(actions->openNetworkStream);
    fileMenu->addAction(actions->recordingInformation);
    fileMenu->addSeparator();
    fileMenu->addAction(actions->exportFrame);
    fileMenu->addAction(actions->exportVideo);
    fileMenu->addSeparator();
    fileMenu->addAction(actions->quit);
    ui->pb_menu_file->setMenu(fileMenu);
    leaveButtonAfterMenu(ui->pb_menu_file, fileMenu);
    connect(actions->openRecording, &QAction::triggered, this, &MainWidget::openRecording);
    connect(actions->openNetworkStream, &QAction::triggered, this, &MainWidget::openNetworkStream);
    connect(actions->recordingInformation, &QAction::triggered, this, &MainWidget::showRecordingInformation);
    connect(actions->exportFrame, &QAction::triggered, this, &MainWidget::exportFrame);
    connect(actions->exportVideo, &QAction::triggered, this, &MainWidget::exportVideo);
    connect(actions->quit, &QAction::triggered, this, &QWidget::close);
}

void MainWidget::initDeviceMenu()
{
    deviceMenu = new QMenu(this);
    deviceMenu->setStyleSheet(
        titleBarMenuStyle(" border:none;", 88, "font:normal normal normal 12px/16px Noto Sans Myanmar;"));
    deviceMenu->setAttribute(Qt::WA_TranslucentBackground);
    roundCornersWhereComposited(deviceMenu);
    deviceMenu->addAction(actions->openCamera);
    deviceMenu->addSeparator();
    ui->pb_menu_device->setMenu(deviceMenu);
    leaveButtonAfterMenu(ui->pb_menu_device, deviceMenu);
    connect(actions->openCamera, &QAction::triggered, this, &MainWidget::openCamera);
}

void MainWidget::initHelpMenu()
{
    helpMenu = new QMenu(this);
    helpMenu->setStyleSheet(titleBarMenuStyle(" border:0px;", 88, "font:12px;"));
    helpMenu->setAttribute(Qt::WA_TranslucentBackground);
    roundCornersWhereComposited(helpMenu);
    helpMenu->addAction(actions->aboutUs);
    ui->pb_menu_help->setMenu(helpMenu);
    leaveButtonAfterMenu(ui->pb_menu_help, helpMenu);
    connect(actions->aboutUs, &QAction::triggered, this, [] {
        const int answer = askConfirmation("Open in browser? ");
        if (answer != QMessageBox::No) {
            openInBrowser(QUrl(kMakerWebSite, QUrl::TolerantMode));
        }
    });
}
