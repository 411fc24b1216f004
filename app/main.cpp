#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QStyleFactory>

#include "app/initApplicationAttributes.h"
#include "app/screenUtils.h"
#include "dialogs/InitDialog.h"
#include "mainwindow/MainWidget.h"

int main(int argc, char** argv)
{
    initApplicationAttributes(true, false);

    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("windows"));

    const int fontId = QFontDatabase::addApplicationFont(":/font/NotoSansSC-VariableFont_wght.ttf");
    if (fontId == -1) {
        qDebug() << "Failed to load font!";
    } else {
        const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
        if (!families.isEmpty())
            QApplication::setFont(QFont(families.first()));
    }

    QApplication::setWindowIcon(QIcon(":/img/assets/Orvane logo_navigate.png"));

    InitDialog initDialog(nullptr);
    initDialog.exec();

    MainWidget mainWidget;
    centerOnScreen(&mainWidget);
    mainWidget.show();

    // Locals go in reverse order: the main window (which writes the settings
    // file), the start-up dialog, then the application object.
    return app.exec();
}
