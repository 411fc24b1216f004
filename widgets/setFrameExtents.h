#pragma once

#include <QMargins>

class QWidget;

// Tells the window manager and the compositor where the visible frame of a
// window with a client-drawn shadow lies: `extents` is the invisible band
// between the window's edge and that frame (all 0 when there is none). On
// X11 this is the _GTK_FRAME_EXTENTS property of the native window, which
// compositors read so as not to shadow, and window managers so as not to
// snap to, the transparent band. Elsewhere it does nothing. Does nothing
// either while `window` has no native window yet.
void setFrameExtents(QWidget* window, const QMargins& extents);
