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

#include "mainwindow/ui_MainWidget.h"

namespace {

// A title-bar button whose menu was open keeps its hover colour after the
// menu closes: the pointer left the button while the menu held it, and no
// leave event reaches the button (an entry that opens a dialog keeps it
// from the pointer even longer). Once the menu has gone, the button is told
// that the pointer left it, unless the pointer is over it.
void leaveButtonAfterMenu(QPushButton* button, QMenu* menu) {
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

}  // namespace

void MainWidget::initFileMenu() {
    fileMenu = new QMenu(this);
    fileMenu->setStyleSheet(
        "QMenu{background:#E8F8FF; margin:0px; border-bottom-left-radius:5px; "
        "border-bottom-right-radius:5px;}"
        "QMenu::item{margin:0px; padding:9px 35px 9px 10px; font:12px; color:#575757; "
        "font-size:12px;}"
        "QMenu::item:hover{background-color:#004B6A; color:#FFFFFF;}"
        "QMenu::item:selected{background-color:#004B6A; color:#FFFFFF;}"
        "QMenu::separator{height:1px; background:1px solid #004B6A;}");
    fileMenu->setAttribute(Qt::WA_TranslucentBackground);
    auto* openRecordingAction = new QAction("Open Recording", fileMenu);
    auto* recordingInfoAction = new QAction("Recording information", fileMenu);
    auto* quitAction = new QAction("Quit", fileMenu);
    fileMenu->addAction(openRecordingAction);
    fileMenu->addAction(recordingInfoAction);
    fileMenu->addSeparator();
    fileMenu->addAction(quitAction);
    ui->pb_menu_file->setMenu(fileMenu);
    leaveButtonAfterMenu(ui->pb_menu_file, fileMenu);
    connect(fileMenu, &QMenu::triggered, this, &MainWidget::openActionSlot);
}

void MainWidget::initDeviceMenu() {
    deviceMenu = new QMenu(this);
    deviceMenu->setStyleSheet(
        "QMenu{background:#E8F8FF; border:none; margin:0px; border-bottom-left-radius:5px; "
        "border-bottom-right-radius:5px;}"
        "QMenu::item{margin:0px; padding:9px 88px 9px 10px; "
        "font:normal normal normal 12px/16px Noto Sans Myanmar; color:#575757; font-size:12px;}"
        "QMenu::item:hover{background-color:#004B6A; color:#FFFFFF;}"
        "QMenu::item:selected{background-color:#004B6A; color:#FFFFFF;}"
        "QMenu::separator{height:1px; background:1px solid #004B6A;}");
    deviceMenu->setAttribute(Qt::WA_TranslucentBackground);
    auto* openCameraAction = new QAction("Open Camera", deviceMenu);
    deviceMenu->addAction(openCameraAction);
    deviceMenu->addSeparator();
    ui->pb_menu_device->setMenu(deviceMenu);
    leaveButtonAfterMenu(ui->pb_menu_device, deviceMenu);
    connect(deviceMenu, &QMenu::triggered, this, &MainWidget::openActionSlot);
}

void MainWidget::initHelpMenu() {
    helpMenu = new QMenu(this);
    helpMenu->setStyleSheet(
        "QMenu{background:#E8F8FF; border:0px; margin:0px; border-bottom-left-radius:5px; "
        "border-bottom-right-radius:5px;}"
        "QMenu::item{margin:0px; padding:9px 88px 9px 10px; font:12px; color:#575757; "
        "font-size:12px;}"
        "QMenu::item:hover{background-color:#004B6A; color:#FFFFFF;}"
        "QMenu::item:selected{background-color:#004B6A; color:#FFFFFF;}"
        "QMenu::separator{height:1px; background:1px solid #004B6A;}");
    helpMenu->setAttribute(Qt::WA_TranslucentBackground);
    auto* aboutAction = new QAction("About us", helpMenu);
    helpMenu->addAction(aboutAction);
    ui->pb_menu_help->setMenu(helpMenu);
    leaveButtonAfterMenu(ui->pb_menu_help, helpMenu);
    connect(helpMenu, &QMenu::triggered, this, &MainWidget::openActionSlot);
}
