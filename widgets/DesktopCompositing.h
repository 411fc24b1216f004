#pragma once

#include <QObject>

// Answers "does the desktop composite windows now?" and tells when that
// changes. Frameless windows draw their translucent shadow margin and rounded
// corners only while it does: without a compositor the X server shows the
// transparent pixels as black.
//
// On X11 the desktop composites while the _NET_WM_CM_S<screen> selection has
// an owner; the XFixes extension reports every change of that owner (a
// compositor starting, stopping or crashing), so no polling is needed. Every
// other platform (Windows, Wayland, the offscreen platform of the tests)
// counts as composited.
class DesktopCompositing : public QObject {
    Q_OBJECT

public:
    // The one instance, created on first use (needs the application object).
    static DesktopCompositing* instance();

    bool composites() const { return compositing; }

    // Sets the answer and signals a change. Called by the X11 watch; tests
    // call it to play a compositor starting or stopping.
    void setComposites(bool on);

Q_SIGNALS:
    void compositingChanged(bool composites);

private:
    explicit DesktopCompositing(QObject* parent);
    ~DesktopCompositing() override;

    bool compositing = true;
    class X11Watch;
    X11Watch* x11Watch = nullptr;
};
