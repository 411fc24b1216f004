/*
 * Keeps one application-wide answer to whether windows are composited, and signals when it
 * changes. In builds with xcb and on the xcb platform, the constructor builds an X11Watch on Qt's
 * own X connection, reads the selection owner once and installs the watch as a native event
 * filter. From then on, XFixes notifications reach setComposites, which emits compositingChanged
 * only on a real change. Anywhere else no watch is made and the answer stays at its default of
 * true.
 */
#include "widgets/DesktopCompositing.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#ifdef ORVANE_HAVE_XCB
#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <string>
#endif

#ifdef ORVANE_HAVE_XCB
// Follows the owner of the compositing manager selection of the default
// screen through XFixes selection notifications on Qt's own connection.
class DesktopCompositing::X11Watch : public QAbstractNativeEventFilter {
public:
    X11Watch(DesktopCompositing* owner, xcb_connection_t* connection) : owner(owner), connection(connection)
    {
        // With a null name, xcb_parse_display reads DISPLAY, so ":0.1" gives screen 1 and the atom
        // name _NET_WM_CM_S1; if parsing fails, screen stays 0.
        int screen = 0;
        char* host = nullptr;
        int display = 0;
        if (xcb_parse_display(nullptr, &host, &display, &screen)) std::free(host);
        const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
        // With only_if_exists 0, the server interns the atom even when no compositor has made it.
        // A failed reply leaves selection at none, and ownerPresent then answers false.
        xcb_intern_atom_reply_t* atomReply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
            nullptr);
        if (atomReply) {
            selection = atomReply->atom;
            std::free(atomReply);
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // Steps the root iterator to the screen's index; with fewer roots, root stays none and no
        // notifications are asked for.
        for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
        if (it.rem) root = it.data->root;

        const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
        // Notifications are selected only when the atom, the root window, the XFixes extension and
        // a version reply are all there; otherwise notifyType stays -1 and the filter lets every
        // event by.
        if (selection != XCB_ATOM_NONE && root != XCB_WINDOW_NONE && fixes && fixes->present) {
            xcb_xfixes_query_version_reply_t* version = xcb_xfixes_query_version_reply(
                connection, xcb_xfixes_query_version(connection, 1, 0), nullptr);
            if (version) {
                std::free(version);
                // XFixes event codes are offsets from the extension's first_event on this
                // connection, so the selection notify code is computed here.
                notifyType = fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
                xcb_xfixes_select_selection_input(
                    connection, root, selection,
                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
                // Sends the queued selection request to the server now rather than leaving it in
                // xcb's output buffer.
                xcb_flush(connection);
            }
        }
    }

    // Whether the selection has an owner now (one round trip).
    bool ownerPresent() const
    {
        if (selection == XCB_ATOM_NONE) return false;
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, selection), nullptr);
        const bool present = reply && reply->owner != XCB_WINDOW_NONE;
        std::free(reply);
        return present;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (notifyType < 0 || eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The 0x7f mask clears the top bit that marks events delivered through SendEvent, so those
        // match too.
        if ((event->response_type & 0x7f) != notifyType) return false;
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        // Notifications for other selections are ignored, and returning false lets Qt go on
        // processing every event.
        if (notify->selection == selection) owner->setComposites(notify->owner != XCB_WINDOW_NONE);
        return false;
    }

private:
    DesktopCompositing* owner;
    xcb_connection_t* connection;
    xcb_atom_t selection = XCB_ATOM_NONE;
    xcb_window_t root = XCB_WINDOW_NONE;
    int notifyType = -1;
};
#else
class DesktopCompositing::X11Watch {};
#endif

DesktopCompositing* DesktopCompositing::instance()
{
    // Goes with the application object; a later one gets a new instance.
    static QPointer<DesktopCompositing> theInstance;
    if (!theInstance) theInstance = new DesktopCompositing(QCoreApplication::instance());
    return theInstance;
}

DesktopCompositing::DesktopCompositing(QObject* parent) : QObject(parent)
{
#ifdef ORVANE_HAVE_XCB
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    x11Watch = new X11Watch(this, x11->connection());
    // The owner is read once before the filter goes in; after that, changes arrive only as
    // notifications.
    compositing = x11Watch->ownerPresent();
    QCoreApplication::instance()->installNativeEventFilter(x11Watch);
#endif
}

DesktopCompositing::~DesktopCompositing()
{
#ifdef ORVANE_HAVE_XCB
    // Gone with the application object, which has already dropped its
    // filters by then.
    if (x11Watch && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(x11Watch);
#endif
    // In builds without xcb this pointer is always null, and deleting null does nothing.
    delete x11Watch;
}

void DesktopCompositing::setComposites(bool on)
{
    // Repeating the current value emits nothing, so listeners hear only transitions.
    if (on == compositing) return;
    compositing = on;
    Q_EMIT compositingChanged(on);
}
