#include "mainwindow/WindowActions.h"

#include <QAbstractButton>
#include <QAction>
#include <QWidget>

WindowActions::WindowActions(QWidget* window) : QObject(window), window(window)
{
    // The menus' entries keep their texts: people and scripts know them.
    openRecording = make(tr("Open Recording"), {Qt::CTRL | Qt::Key_O});
    openNetworkStream = make(tr("Open Network Stream..."), {Qt::CTRL | Qt::SHIFT | Qt::Key_N});
    recordingInformation = make(tr("Recording information"), {Qt::CTRL | Qt::Key_I});
    exportFrame = make(tr("Export frame..."), {Qt::CTRL | Qt::Key_S});
    exportVideo = make(tr("Export video..."));
    quit = make(tr("Quit"), {Qt::CTRL | Qt::Key_Q});
    openCamera = make(tr("Open Camera"), {Qt::CTRL | Qt::SHIFT | Qt::Key_O});
    aboutUs = make(tr("About us"));

    playPause = make(tr("Play / pause"), {Qt::Key_Space});
    stepBack = make(tr("Step back one frame"), {Qt::Key_Left}, true);
    stepForward = make(tr("Step forward one frame"), {Qt::Key_Right}, true);
    backOneSecond = make(tr("Back one second"), {Qt::SHIFT | Qt::Key_Left}, true);
    forwardOneSecond = make(tr("Forward one second"), {Qt::SHIFT | Qt::Key_Right}, true);
    slower = make(tr("Slower"), {Qt::Key_BracketLeft});
    faster = make(tr("Faster"), {Qt::Key_BracketRight});
    stop = make(tr("Stop (back to the start)"), {Qt::Key_Home});
    loop = make(tr("Loop on / off"), {Qt::Key_L});
    record = make(tr("Record / stop recording"), {Qt::Key_R});
    // "+" is Shift+"=" on many layouts; "=" alone zooms in too.
    zoomIn = make(tr("Zoom in"), {Qt::Key_Plus, Qt::Key_Equal}, true);
    zoomOut = make(tr("Zoom out"), {Qt::Key_Minus}, true);
    fitToView = make(tr("Fit the image to the view"), {Qt::Key_0});
    maximise = make(tr("Maximise / restore"), {Qt::Key_F11});

    // What the buttons' tooltips say beyond the action's own text.
    record->setToolTip(toolTip(tr("Record the camera to a raw file / stop recording"), record->shortcut()));
    stepBack->setToolTip(stepBack->toolTip() + ", " + toolTip(tr("one second"), backOneSecond->shortcut()));
    stepForward->setToolTip(stepForward->toolTip() + ", " +
                            toolTip(tr("one second"), forwardOneSecond->shortcut()));
}

QAction* WindowActions::make(const QString& text, const QList<QKeySequence>& keys, bool autoRepeat)
{
    auto* action = new QAction(text, window);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setAutoRepeat(autoRepeat);
    // The title-bar menus keep their look (no column of keys); the File and
    // Device buttons' tooltips name the keys.
    action->setShortcutVisibleInContextMenu(false);
    if (!keys.isEmpty()) {
        action->setToolTip(toolTip(text, keys.first()));
        keyed.append(action);
    }
    // The window holds every action, so that its keys work while no menu
    // shows it.
    window->addAction(action);
    return action;
}

void WindowActions::bindToButton(QAction* action, QAbstractButton* button)
{
    // A click as the user's: nothing for a disabled button (click() checks).
    QObject::connect(action, &QAction::triggered, button, [button] { button->click(); });
    button->setToolTip(action->toolTip());
    button->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::enabledChanged, button, &QAbstractButton::setEnabled);
}

void WindowActions::setPlaybackCommandsEnabled(bool on)
{
    for (QAction* action :
         {loop, stepForward, stepBack, stop, backOneSecond, forwardOneSecond, slower, faster})
        action->setEnabled(on);
}

QString WindowActions::toolTip(const QString& what, const QKeySequence& key)
{
    return what + " (" + key.toString(QKeySequence::NativeText) + ")";
}
