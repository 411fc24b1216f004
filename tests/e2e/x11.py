"""The few X11 calls the end-to-end tests need, through ctypes.

Finds top-level windows by title, reads their geometry, reads screen pixels
and drives the pointer through the XTEST extension, the way a user would.
"""

import ctypes
import ctypes.util
import time

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")

_Window = ctypes.c_ulong


class _XImage(ctypes.Structure):
    # Only the leading fields are read; the rest of the structure is opaque.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int),
        ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", _Window),
        ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
        ("screen", ctypes.c_void_p),
    ]


_IS_VIEWABLE = 2
_Z_PIXMAP = 2
_ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)

_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = _Window
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(_Window),
                            ctypes.POINTER(_Window), ctypes.POINTER(ctypes.POINTER(_Window)),
                            ctypes.POINTER(ctypes.c_uint)]
_x11.XFetchName.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(ctypes.c_char_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, _Window,
                                      ctypes.POINTER(_XWindowAttributes)]
_x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, _Window, _Window, ctypes.c_int,
                                       ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(_Window)]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, _Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XGetPixel.restype = ctypes.c_ulong
_x11.XGetPixel.argtypes = [ctypes.POINTER(_XImage), ctypes.c_int, ctypes.c_int]
_x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XGetSelectionOwner.restype = _Window
_x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Window), ctypes.POINTER(ctypes.c_int)]
_xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]


# Windows come and go while the tests look at them (the start-up dialog, the
# program's helper windows): a request on a window that has just gone is not
# an error here. Xlib's default handler would end the process.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_errors = _ERROR_HANDLER(lambda display, event: 0)
_x11.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
_x11.XSetErrorHandler.restype = ctypes.c_void_p
_x11.XSetErrorHandler(_ignore_errors)


# How long a script waits for a state the program reaches by itself (a
# window shown, a frame drawn, a key taken): the wait ends as soon as the
# state is there, so this only bounds a failing run. Generous, for a loaded
# machine and the sanitizer builds.
PATIENCE = 30


class Display:
    def __init__(self):
        # A server that is still starting, or resetting after its last client
        # left, refuses connections for a moment: try again for a while.
        deadline = time.monotonic() + PATIENCE
        self._dpy = _x11.XOpenDisplay(None)
        while not self._dpy and time.monotonic() < deadline:
            time.sleep(0.1)
            self._dpy = _x11.XOpenDisplay(None)
        if not self._dpy:
            raise RuntimeError("cannot open the X display")
        self._root = _x11.XDefaultRootWindow(self._dpy)

    def close(self):
        _x11.XCloseDisplay(self._dpy)

    def screen_size(self):
        """(width, height) of the screen."""
        attrs = _XWindowAttributes()
        _x11.XGetWindowAttributes(self._dpy, self._root, ctypes.byref(attrs))
        return (attrs.width, attrs.height)

    def _children(self, window=None):
        root, parent = _Window(), _Window()
        children = ctypes.POINTER(_Window)()
        count = ctypes.c_uint()
        window = self._root if window is None else window
        if not _x11.XQueryTree(self._dpy, window, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            return []
        result = [children[i] for i in range(count.value)]
        if children:
            _x11.XFree(children)
        return result

    def _title(self, window):
        name = ctypes.c_char_p()
        if not _x11.XFetchName(self._dpy, window, ctypes.byref(name)) or not name.value:
            return None
        title = name.value.decode("utf-8", "replace")
        _x11.XFree(name)
        return title

    def _client_windows(self):
        """Top-level windows: the root's children and, under a window
        manager, the children of its frames (two levels down)."""
        for window in self._children():
            yield window
            for child in self._children(window):
                yield child
                for grandchild in self._children(child):
                    yield grandchild

    def _viewable(self, window):
        attrs = _XWindowAttributes()
        _x11.XGetWindowAttributes(self._dpy, window, ctypes.byref(attrs))
        return attrs.map_state == _IS_VIEWABLE

    def is_viewable(self, window):
        """Whether the window is mapped (and shown): what a grab of its
        rectangle then reads is its own picture."""
        return self._viewable(window)

    def viewable_windows(self, title):
        """Mapped top-level windows with that title."""
        return [window for window in self._client_windows()
                if self._title(window) == title and self._viewable(window)]

    def viewable_root_children(self):
        """Mapped children of the root window (popups such as menus among
        them)."""
        return [window for window in self._children() if self._viewable(window)]

    def new_popup(self, before):
        """A mapped child of the root that was not among `before` (a menu
        that has opened), or None."""
        found = [w for w in self.viewable_root_children() if w not in before]
        return found[0] if found else None

    def wait_popup(self, before, what, timeout=None):
        """Waits for a popup (a menu) opened after `before` was taken to be
        mapped: from then on it takes the clicks and keys meant for it."""
        return wait_until(lambda: self.new_popup(before), timeout or PATIENCE, what)

    def has_focus(self, window):
        """Whether the keyboard focus is on the window or inside it."""
        focus, revert = _Window(), ctypes.c_int()
        _x11.XGetInputFocus(self._dpy, ctypes.byref(focus), ctypes.byref(revert))
        current = focus.value
        for _ in range(8):
            if current == window:
                return True
            if current in (0, 1, self._root):  # None, PointerRoot, the root
                return False
            root, parent = _Window(), _Window()
            children = ctypes.POINTER(_Window)()
            count = ctypes.c_uint()
            if not _x11.XQueryTree(self._dpy, current, ctypes.byref(root), ctypes.byref(parent),
                                   ctypes.byref(children), ctypes.byref(count)):
                return False
            if children:
                _x11.XFree(children)
            current = parent.value
        return False

    def wait_focus(self, window, what, timeout=None):
        """Waits for the window to have the keyboard focus (a window shown,
        or given its focus back when a dialog closed, gets it a moment
        later): keys typed from then on reach it."""
        return wait_until(lambda: self.has_focus(window), timeout or PATIENCE, what)

    def geometry(self, window):
        """(x, y, width, height) of a window, x and y on the screen."""
        attrs = _XWindowAttributes()
        _x11.XGetWindowAttributes(self._dpy, window, ctypes.byref(attrs))
        x, y, child = ctypes.c_int(), ctypes.c_int(), _Window()
        _x11.XTranslateCoordinates(self._dpy, window, self._root, 0, 0, ctypes.byref(x),
                                   ctypes.byref(y), ctypes.byref(child))
        return (x.value, y.value, attrs.width, attrs.height)

    def grab(self, x, y, width, height):
        """The screen pixels of a rectangle as a Pixels object."""
        image = _x11.XGetImage(self._dpy, self._root, x, y, width, height, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        try:
            rows = [[_x11.XGetPixel(image, i, j) & 0xFFFFFF for i in range(width)]
                    for j in range(height)]
        finally:
            _x11.XDestroyImage(image)
        return Pixels(x, y, rows)

    def selection_owner(self, name):
        """The window owning a selection, 0 when it has no owner."""
        atom = _x11.XInternAtom(self._dpy, name.encode(), 0)
        return _x11.XGetSelectionOwner(self._dpy, atom)

    def pointer_to(self, x, y):
        _xtst.XTestFakeMotionEvent(self._dpy, -1, x, y, 0)
        _x11.XSync(self._dpy, 0)

    def button(self, press, number=1):
        _xtst.XTestFakeButtonEvent(self._dpy, number, 1 if press else 0, 0)
        _x11.XSync(self._dpy, 0)

    def click(self, x, y):
        self.pointer_to(x, y)
        time.sleep(0.05)
        self.button(True)
        self.button(False)

    def double_click(self, x, y):
        self.pointer_to(x, y)
        time.sleep(0.05)
        for _ in range(2):
            self.button(True)
            self.button(False)
            time.sleep(0.03)

    def drag(self, start, end, steps=10):
        """Left-button drag in small pointer steps, as a hand does it."""
        self.pointer_to(*start)
        time.sleep(0.05)
        self.button(True)
        time.sleep(0.05)
        for i in range(1, steps + 1):
            self.pointer_to(start[0] + (end[0] - start[0]) * i // steps,
                            start[1] + (end[1] - start[1]) * i // steps)
            time.sleep(0.02)
        # Let the window catch up, then a last small movement: a window that
        # moves under the pointer sees each motion relative to where it was
        # when the motion happened, and the final one must find it in place.
        time.sleep(0.1)
        self.pointer_to(end[0] + 1, end[1])
        time.sleep(0.05)
        self.pointer_to(*end)
        time.sleep(0.1)
        self.button(False)


class Pixels:
    """A rectangle of screen pixels, addressed in screen coordinates."""

    def __init__(self, x, y, rows):
        self.x, self.y, self.rows = x, y, rows

    def at(self, x, y):
        return self.rows[y - self.y][x - self.x]

    def save_png(self, path):
        """Writes the rectangle as a PNG file (to look at after a failure)."""
        import struct
        import zlib
        height, width = len(self.rows), len(self.rows[0])
        raw = b"".join(b"\x00" + b"".join(struct.pack(">I", p)[1:] for p in row)
                       for row in self.rows)

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n"
                    + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))

    def count(self, colour, x, y, width, height):
        return sum(1 for j in range(y, y + height) for i in range(x, x + width)
                   if self.at(i, j) == colour)


def wait_until(condition, timeout, what, state=None):
    """Polls condition until it holds; on a timeout reports state() too."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    detail = " (now %r)" % (state(),) if state else ""
    raise AssertionError("timed out waiting for " + what + detail)


def eventually(condition, message, timeout=None):
    """A check of a condition that the program reaches after a repaint or a
    property change: polled until it holds, failed if it does not within the
    timeout (PATIENCE by default), reported as the scripts' check() does."""
    deadline = time.monotonic() + (timeout or PATIENCE)
    while True:
        held = condition()
        if held or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    text = message() if callable(message) else message
    if not held:
        raise AssertionError(text)
    print("ok:", text)


def settle(read, accept=lambda value: True, timeout=None, still=0.4):
    """Reads a picture's state (a band's position, the columns it covers)
    until it stands still for `still` seconds and accept() takes it, and
    returns it; after the timeout (PATIENCE by default), the last state read,
    for the caller's check to report."""
    deadline = time.monotonic() + (timeout or PATIENCE)
    last = read()
    while True:
        time.sleep(still)
        now = read()
        if now is not None and now == last and accept(now):
            return now
        if time.monotonic() > deadline:
            return now
        last = now
