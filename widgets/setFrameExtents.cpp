/*
 * Publishes a window's invisible shadow band as the X11 _GTK_FRAME_EXTENTS property through the
 * application's xcb connection; built without xcb support it ignores its arguments.
 */
#include "widgets/setFrameExtents.h"

#include <QWidget>
#include <QWindow>

#ifdef ORVANE_HAVE_XCB
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

void setFrameExtents(QWidget* window, const QMargins& extents)
{
#ifdef ORVANE_HAVE_XCB
    // Without a platform window there is no native id to set the property on.
    if (!window || !window->windowHandle() || !window->windowHandle()->handle()) return;
    // On other platforms there is no X11 connection to use.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    static const char kName[] = "_GTK_FRAME_EXTENTS";
    // Interns the atom with a blocking round trip, creating it when it is missing (only_if_exists
    // is 0); a null reply ends the call.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(kName)), kName),
        nullptr);
    if (!atom) return;
    // Left, right, top, bottom, as 32-bit cardinals.
    const uint32_t values[4] = {static_cast<uint32_t>(extents.left()), static_cast<uint32_t>(extents.right()),
                                static_cast<uint32_t>(extents.top()),
                                static_cast<uint32_t>(extents.bottom())};
    // Format 32 with 4 items writes the whole array and replaces any earlier value.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window->windowHandle()->winId()), atom->atom,
                        XCB_ATOM_CARDINAL, 32, 4, values);
    // The reply was allocated by xcb with malloc, hence free; the flush sends the request now.
    std::free(atom);
    xcb_flush(connection);
#else
    Q_UNUSED(window);
    Q_UNUSED(extents);
#endif
}
