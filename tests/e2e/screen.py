"""Whole-area screen grabs, PNG files and keyboard and wheel input through
XTEST, beside the pointer helpers of x11.py."""

import ctypes
import os
import struct
import time
import zlib

import x11

_x11 = x11._x11
_xtst = x11._xtst


class _XImageData(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class Shot:
    """An RGB grab of a screen rectangle, addressed in screen coordinates."""

    def __init__(self, x, y, width, height, rgb):
        self.x, self.y, self.width, self.height, self.rgb = x, y, width, height, rgb

    def at(self, x, y):
        i = ((y - self.y) * self.width + (x - self.x)) * 3
        return (self.rgb[i] << 16) | (self.rgb[i + 1] << 8) | self.rgb[i + 2]

    def colours(self, x, y, width, height):
        """Pixel count of each colour in a rectangle."""
        counts = {}
        for j in range(y - self.y, y - self.y + height):
            row = self.rgb[(j * self.width + x - self.x) * 3:(j * self.width + x - self.x + width) * 3]
            for i in range(0, len(row), 3):
                c = (row[i] << 16) | (row[i + 1] << 8) | row[i + 2]
                counts[c] = counts.get(c, 0) + 1
        return counts

    def save_png(self, path):
        raw = b"".join(b"\x00" + bytes(self.rgb[r * self.width * 3:(r + 1) * self.width * 3])
                       for r in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))


def grab(display, x, y, width, height):
    """The screen pixels of a rectangle (24-bit visuals, 32 bits per pixel)."""
    image = _x11.XGetImage(display._dpy, display._root, x, y, width, height, x11._ALL_PLANES,
                           x11._Z_PIXMAP)
    if not image:
        raise RuntimeError("XGetImage failed")
    try:
        data = ctypes.cast(image, ctypes.POINTER(_XImageData)).contents
        if data.bits_per_pixel != 32:
            raise RuntimeError("unexpected %d bits per pixel" % data.bits_per_pixel)
        buffer = ctypes.string_at(data.data, data.bytes_per_line * height)
    finally:
        x11._x11.XDestroyImage(image)
    rgb = bytearray(width * height * 3)
    for j in range(height):
        row = buffer[j * data.bytes_per_line:j * data.bytes_per_line + width * 4]
        # Little-endian BGRX to RGB.
        rgb[j * width * 3 + 0:(j + 1) * width * 3:3] = row[2::4]
        rgb[j * width * 3 + 1:(j + 1) * width * 3:3] = row[1::4]
        rgb[j * width * 3 + 2:(j + 1) * width * 3:3] = row[0::4]
    return Shot(x, y, width, height, rgb)


def key(display, name, modifiers=()):
    """Presses and releases a key by its keysym name ("space", "Right",
    "Return", "a"), with modifier keys ("Control_L", "Shift_L") held."""
    codes = [_x11.XKeysymToKeycode(display._dpy, _x11.XStringToKeysym(m.encode())) for m in modifiers]
    code = _x11.XKeysymToKeycode(display._dpy, _x11.XStringToKeysym(name.encode()))
    if not code:
        raise RuntimeError("no key code for " + name)
    for c in codes:
        _xtst.XTestFakeKeyEvent(display._dpy, c, 1, 0)
    _xtst.XTestFakeKeyEvent(display._dpy, code, 1, 0)
    _xtst.XTestFakeKeyEvent(display._dpy, code, 0, 0)
    for c in reversed(codes):
        _xtst.XTestFakeKeyEvent(display._dpy, c, 0, 0)
    _x11.XSync(display._dpy, 0)
    time.sleep(0.05)


def type_text(display, text):
    """Types plain ASCII text (letters, digits, '_', '.', '/', '-', ':')."""
    names = {"_": ("underscore", ("Shift_L",)), ".": ("period", ()), "/": ("slash", ()),
             "-": ("minus", ()), " ": ("space", ()), ":": ("colon", ("Shift_L",))}
    for ch in text:
        if ch in names:
            key(display, names[ch][0], names[ch][1])
        elif ch.isupper():
            key(display, ch, ("Shift_L",))
        else:
            key(display, ch)


def wheel(display, x, y, notches):
    """Turns the wheel over (x, y): positive notches up, negative down."""
    display.pointer_to(x, y)
    time.sleep(0.05)
    button = 4 if notches > 0 else 5
    for _ in range(abs(notches)):
        display.button(True, button)
        display.button(False, button)
        time.sleep(0.03)


def shots_folder():
    """The folder named by E2E_SHOTS (made if missing), where a run keeps a
    screenshot of each step, or None."""
    shots = os.environ.get("E2E_SHOTS")
    if shots:
        os.makedirs(shots, exist_ok=True)
    return shots
