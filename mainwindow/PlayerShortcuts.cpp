/*
 * Binds the player's keys as window-wide shortcuts that click the transport buttons, page the seek
 * bar, change speed, zoom the view or trigger menu actions, then writes those keys into the
 * buttons' tooltips. Each bind() creates a QShortcut on the window and records its key and
 * description in list. The constructor then looks keys up in list by description, so tooltips can
 * only be set after every binding and must use the very same description strings.
 */
#include "mainwindow/PlayerShortcuts.h"

#include <QAbstractButton>
#include <QAction>
#include <QShortcut>
#include <QSlider>
#include <QWidget>

#include "display/CustomGraphicsView.h"
#include "sources/TimeControls.h"

namespace {

// A click as the user's: nothing for a disabled button (click() checks).
void clickButton(QAbstractButton* button)
{
    button->click();
}

// A page step of the seek bar, as PageUp / PageDown on the bar make.
void pageStep(QSlider* seekBar, bool forward)
{
    // A disabled bar ignores the keys; triggerAction moves an enabled one by its page step, which
    // the header's names call one second.
    if (seekBar->isEnabled()) {
        seekBar->triggerAction(forward ? QSlider::SliderPageStepAdd : QSlider::SliderPageStepSub);
    }
}

void triggerAction(QAction* action)
{
    // Only an enabled action is triggered, the same rule clickButton keeps for buttons.
    if (action->isEnabled()) {
        action->trigger();
    }
}

}  // namespace

PlayerShortcuts::PlayerShortcuts(QWidget* window, const Targets& t) : QObject(window), window(window)
{
    bind(Qt::Key_Space, "Play / pause", [b = t.play] { clickButton(b); });
    // Stepping, seeking and zooming pass true, so a held key keeps firing.
    bind(
        Qt::Key_Left, "Step back one frame", [b = t.stepBack] { clickButton(b); }, true);
    bind(
        Qt::Key_Right, "Step forward one frame", [b = t.stepForward] { clickButton(b); }, true);
    bind(
        Qt::SHIFT | Qt::Key_Left, "Back one second", [s = t.seekBar] { pageStep(s, false); }, true);
    bind(
        Qt::SHIFT | Qt::Key_Right, "Forward one second", [s = t.seekBar] { pageStep(s, true); }, true);
    bind(Qt::Key_BracketLeft, "Slower", [c = t.time] { c->slower(); });
    bind(Qt::Key_BracketRight, "Faster", [c = t.time] { c->faster(); });
    bind(Qt::Key_Home, "Stop (back to the start)", [b = t.stop] { clickButton(b); });
    bind(Qt::Key_L, "Loop on / off", [b = t.loop] { clickButton(b); });
    bind(Qt::Key_R, "Record / stop recording", [b = t.record] { clickButton(b); });
    bind(Qt::CTRL | Qt::Key_O, "Open Recording", [a = t.openRecording] { triggerAction(a); });
    bind(Qt::CTRL | Qt::SHIFT | Qt::Key_O, "Open Camera", [a = t.openCamera] { triggerAction(a); });
    bind(Qt::CTRL | Qt::Key_I, "Recording information", [a = t.recordingInformation] { triggerAction(a); });
    bind(Qt::CTRL | Qt::Key_S, "Export frame", [a = t.exportFrame] { triggerAction(a); });
    bind(
        Qt::Key_Plus, "Zoom in", [v = t.view] { v->zoomIn(); }, true);
    // "+" is Shift+"=" on many layouts; "=" alone zooms in too.
    bind(
        Qt::Key_Equal, "Zoom in", [v = t.view] { v->zoomIn(); }, true);
    bind(
        Qt::Key_Minus, "Zoom out", [v = t.view] { v->zoomOut(); }, true);
    bind(Qt::Key_0, "Fit the image to the view", [v = t.view] { v->fitToView(); });
    bind(Qt::Key_F11, "Maximise / restore", [b = t.maximise] { clickButton(b); });
    bind(Qt::CTRL | Qt::Key_Q, "Quit", [a = t.quit] { triggerAction(a); });

    // Returns the first binding with that description, or an empty sequence when none matches,
    // which leaves an empty key text in the tooltip.
    const auto keyOf = [this](const QString& what) {
        for (const Binding& binding : list) {
            if (binding.what == what) {
                return binding.key;
            }
        }
        return QKeySequence();
    };
    t.play->setToolTip(toolTip("Play / pause", keyOf("Play / pause")));
    // The step buttons name both keys, in the form "Step back one frame (key), one second (key)",
    // with the Shift binding as the second.
    t.stepBack->setToolTip(toolTip("Step back one frame", keyOf("Step back one frame")) + ", " +
                           toolTip("one second", keyOf("Back one second")));
    t.stepForward->setToolTip(toolTip("Step forward one frame", keyOf("Step forward one frame")) + ", " +
                              toolTip("one second", keyOf("Forward one second")));
    t.stop->setToolTip(toolTip("Stop (back to the start)", keyOf("Stop (back to the start)")));
    t.loop->setToolTip(toolTip("Loop on / off", keyOf("Loop on / off")));
    t.record->setToolTip(
        toolTip("Record the camera to a raw file / stop recording", keyOf("Record / stop recording")));
    t.maximise->setToolTip(toolTip("Maximise / restore", keyOf("Maximise / restore")));
}

QString PlayerShortcuts::toolTip(const QString& what, const QKeySequence& key)
{
    // NativeText spells the key the way the platform shows it.
    return what + " (" + key.toString(QKeySequence::NativeText) + ")";
}

void PlayerShortcuts::bind(const QKeySequence& key, const QString& what, std::function<void()> action,
                           bool autoRepeat)
{
    // Parented to the window, so it lives as long as the window does. WindowShortcut makes it fire
    // wherever focus is inside that window.
    auto* shortcut = new QShortcut(key, window);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(autoRepeat);
    // With this as the connection's context, the lambda stops being called once the
    // PlayerShortcuts object is destroyed.
    connect(shortcut, &QShortcut::activated, this, std::move(action));
    // This is the record that keyOf searches in the constructor.
    list.append({key, what});
}
