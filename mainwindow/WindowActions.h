#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

class QAbstractButton;
class QAction;
class QWidget;

// Every command of the main window as one QAction: its text, its keys, a
// tooltip that names the first key, and its enabled state. The title-bar
// menus list the actions of their commands; the keys are the actions'
// shortcuts; a command that has a button in the form is bound to it, so that
// the button and the key do one thing: a key clicks its button, and a
// disabled button's key does nothing.
//
// The shortcuts belong to the window (Qt::WindowShortcut): they do nothing
// while a dialog or another menu is open, and a focused text field keeps the
// keys it edits with. Left, Right and Home are the window's even when the
// seek bar has the focus; the bar keeps PageUp, PageDown, End, Up and Down.
class WindowActions : public QObject {
    Q_OBJECT

public:
    explicit WindowActions(QWidget* window);

    // The menus' commands.
    QAction* openRecording;
    QAction* openNetworkStream;
    QAction* recordingInformation;
    QAction* exportFrame;
    QAction* exportVideo;
    QAction* quit;
    QAction* openCamera;
    QAction* aboutUs;
    // The player's.
    QAction* playPause;
    QAction* stepBack;
    QAction* stepForward;
    QAction* backOneSecond;
    QAction* forwardOneSecond;
    QAction* slower;
    QAction* faster;
    QAction* stop;
    QAction* loop;
    QAction* record;
    QAction* zoomIn;
    QAction* zoomOut;
    QAction* fitToView;
    QAction* maximise;

    // The actions with keys, in the order the README lists them.
    const QList<QAction*>& withKeys() const { return keyed; }

    // The commands only a recording has (steps, one-second steps, stop,
    // loop, slower, faster): off while the live camera shows.
    void setPlaybackCommandsEnabled(bool on);

    // The action clicks the button when triggered; the button shows the
    // action's tooltip and follows its enabled state.
    static void bindToButton(QAction* action, QAbstractButton* button);

    // "What it does (Key)", for a tooltip.
    static QString toolTip(const QString& what, const QKeySequence& key);

private:
    QAction* make(const QString& text, const QList<QKeySequence>& keys = {}, bool autoRepeat = false);

    QWidget* window;
    QList<QAction*> keyed;
};
