#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAbstractButton;
class QAction;
class QShortcut;
class QSlider;
class QWidget;
class CustomGraphicsView;
class TimeControls;

// The main window's keys. Each key does what a click on its button (or the
// choice of its menu entry) does, through the same slot: it clicks the
// button, so that a disabled button's key does nothing too.
//
// The shortcuts belong to the window (Qt::WindowShortcut): they do nothing
// while a dialog or a menu is open, and a focused text field keeps the keys
// it edits with. Left, Right and Home are the window's even when the seek
// bar has the focus; the bar keeps PageUp, PageDown, End, Up and Down.
class PlayerShortcuts : public QObject {
    Q_OBJECT

public:
    // What the keys reach.
    struct Targets {
        QAbstractButton* play = nullptr;
        QAbstractButton* stepBack = nullptr;
        QAbstractButton* stepForward = nullptr;
        QAbstractButton* stop = nullptr;
        QAbstractButton* loop = nullptr;
        QAbstractButton* record = nullptr;
        QAbstractButton* maximise = nullptr;
        QSlider* seekBar = nullptr;  // Shift+Left / Shift+Right: one page (a second) back / on
        QAction* openRecording = nullptr;
        QAction* openCamera = nullptr;
        QAction* recordingInformation = nullptr;
        QAction* exportFrame = nullptr;
        QAction* quit = nullptr;
        CustomGraphicsView* view = nullptr;  // +, -, 0: zoom
        TimeControls* time = nullptr;        // [, ]: slower, faster
    };

    // One key and what it does, as the README and the tooltips name it.
    struct Binding {
        QKeySequence key;
        QString what;
    };

    PlayerShortcuts(QWidget* window, const Targets& targets);

    // Every key, in the order the README lists them.
    const QList<Binding>& bindings() const { return list; }

    // "What it does (Key)", for a tooltip.
    static QString toolTip(const QString& what, const QKeySequence& key);

private:
    void bind(const QKeySequence& key, const QString& what, std::function<void()> action,
              bool autoRepeat = false);

    QWidget* window;
    QList<Binding> list;
};
