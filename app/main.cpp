#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QStringList>
#include <QStyleFactory>
#include <QTimer>

#include "app/CommandLine.h"
#include "app/initApplicationAttributes.h"
#include "dialogs/InitDialog.h"
#include "mainwindow/MainWidget.h"
#include "platform/TerminationSignals.h"
#include "widgets/screenUtils.h"

int main(int argc, char** argv)
{
    // --help, --version and wrong usage end here, before any window or
    // display connection.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine commandLine = CommandLine::parse(arguments);
    if (commandLine.quit) return commandLine.print();

    initApplicationAttributes(true, false);

    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("windows"));

    const int fontId = QFontDatabase::addApplicationFont(":/font/NotoSansSC-VariableFont_wght.ttf");
    if (fontId == -1) {
        qDebug() << "Failed to load font!";
    } else {
        const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
        if (!families.isEmpty()) QApplication::setFont(QFont(families.first()));
    }

    QApplication::setWindowIcon(QIcon(":/img/assets/Orvane logo_navigate.png"));

    // Asked to end (a logout, Ctrl+C, kill): every window closes as by its
    // close button, and the program ends as when its last window closes.
    TerminationSignals termination;
    bool ending = false;
    QObject::connect(&termination, &TerminationSignals::received, &app, [&ending] {
        ending = true;
        QApplication::closeAllWindows();
    });

    InitDialog initDialog(nullptr);
    initDialog.exec();
    if (ending) return 0;  // asked to end while the start-up card showed

    MainWidget mainWidget;
    centerOnScreen(&mainWidget);
    mainWidget.show();
    // A recording named on the command line opens once the window is up, as
    // if it had been chosen in File > Open Recording.
    if (!commandLine.recordingPath.isEmpty()) {
        const QString path = commandLine.recordingPath;
        QTimer::singleShot(0, &mainWidget,
                           [&mainWidget, path]() { mainWidget.openRecordingFromOutside(path); });
    }

    // Locals go in reverse order: the main window (which writes the settings
    // file), the start-up dialog, then the application object.
    return app.exec();
}
