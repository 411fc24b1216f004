#!/usr/bin/env python3
"""Draws the viewer's raster images and writes them under resources/.

    resources/img/assets/Orvane logo_navigate.png        white mark for the dark title bar
                                                          and the window icon
    resources/img/assets/Orvane logo_ system-version.png  large mark and wordmark for the
                                                          light start-up card
    resources/img/icon/waiting.gif                        busy spinner, 12 frames, loops
    resources/win/OrvaneView.ico                          Windows program icon, 256 x 256, 32 bpp
    resources/linux/orvaneview.png                        the same icon for the desktop entry

Only the standard library is used: shapes are rasterised from signed distances
(anti-aliased edges), PNG is written with zlib, GIF with its own LZW coder and
ICO as one 32-bit DIB. The output is deterministic, so running the script again
leaves the committed files unchanged. The build does not run it.

Usage: python3 scripts/make_assets.py [--out RESOURCES_DIR]
"""

import argparse
import math
import os
import struct
import zlib

DARK = (0x00, 0x4B, 0x6A)       # title bar blue
HOVER = (0x3B, 0x80, 0xA1)      # hover blue
WHITE = (0xFF, 0xFF, 0xFF)
PALE = (0xC9, 0xDD, 0xE6)       # light tint of the hover blue


# --------------------------------------------------------------------------
# Shapes as signed distance functions (negative inside), each with a bounding box.

class Shape:
    def __init__(self, dist, box):
        self.dist = dist
        self.box = box  # (x0, y0, x1, y1) in pixels


def disc(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def ring(cx, cy, r, width):
    h = width / 2.0
    return Shape(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - h,
                 (cx - r - h, cy - r - h, cx + r + h, cy + r + h))


def stroke(points, width):
    """A polyline of round-capped segments."""
    h = width / 2.0
    segs = list(zip(points, points[1:]))

    def dist(x, y):
        best = float("inf")
        for (ax, ay), (bx, by) in segs:
            dx, dy = bx - ax, by - ay
            ll = dx * dx + dy * dy
            t = 0.0 if ll == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
            best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
        return best - h

    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return Shape(dist, (min(xs) - h, min(ys) - h, max(xs) + h, max(ys) + h))


def arc(cx, cy, r, a0, a1, width):
    """A round-capped arc from angle a0 to a1 (degrees, clockwise on screen, 0 = +x)."""
    h = width / 2.0
    a0r, a1r = math.radians(a0), math.radians(a1)
    ends = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (a0r, a1r)]
    span = (a1r - a0r) % (2 * math.pi)

    def dist(x, y):
        a = (math.atan2(y - cy, x - cx) - a0r) % (2 * math.pi)
        if a <= span:
            return abs(math.hypot(x - cx, y - cy) - r) - h
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - h

    return Shape(dist, (cx - r - h, cy - r - h, cx + r + h, cy + r + h))


def rounded_rect(x0, y0, x1, y1, radius):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - radius, (y1 - y0) / 2.0 - radius

    def dist(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius

    return Shape(dist, (x0, y0, x1, y1))


# --------------------------------------------------------------------------
# Canvas: straight RGBA in floats 0..1, "source over" composition.

class Canvas:
    def __init__(self, w, h, background=None):
        self.w, self.h = w, h
        bg = (0.0, 0.0, 0.0, 0.0) if background is None else tuple(c / 255.0 for c in background) + (1.0,)
        self.px = [list(bg) for _ in range(w * h)]

    def fill(self, shape, rgb, alpha=1.0):
        r, g, b = (c / 255.0 for c in rgb)
        x0, y0, x1, y1 = shape.box
        for y in range(max(0, int(y0) - 1), min(self.h, int(math.ceil(y1)) + 1)):
            for x in range(max(0, int(x0) - 1), min(self.w, int(math.ceil(x1)) + 1)):
                cov = 0.5 - shape.dist(x + 0.5, y + 0.5)
                if cov <= 0.0:
                    continue
                a = min(cov, 1.0) * alpha
                p = self.px[y * self.w + x]
                out_a = a + p[3] * (1.0 - a)
                for i, c in enumerate((r, g, b)):
                    p[i] = (c * a + p[i] * p[3] * (1.0 - a)) / out_a
                p[3] = out_a

    def rgba_bytes(self):
        out = bytearray()
        for p in self.px:
            out += bytes(int(round(max(0.0, min(1.0, c)) * 255)) for c in p)
        return bytes(out)


# --------------------------------------------------------------------------
# The mark: an "O" ring with a pupil, drawn centred at (cx, cy) with outer radius R.

def draw_mark(canvas, cx, cy, outer, ring_rgb, pupil_rgb, outline_rgb=None):
    width = outer * 0.30
    r = outer - width / 2.0
    if outline_rgb is not None:
        canvas.fill(ring(cx, cy, r, width + outer * 0.08), outline_rgb)
    canvas.fill(ring(cx, cy, r, width), ring_rgb)
    if outline_rgb is not None:
        canvas.fill(disc(cx, cy, outer * 0.30 + outer * 0.04), outline_rgb)
    canvas.fill(disc(cx, cy, outer * 0.30), pupil_rgb)


# Wordmark letters as centre-line strokes in a box of width w and cap height H,
# top-left at (x, y). Returns the shapes.
def letter(ch, x, y, H, sw):
    i = sw / 2.0
    top, bot = y + i, y + H - i
    if ch == "O":
        w = H
        return w, [ring(x + w / 2.0, y + H / 2.0, H / 2.0 - i, sw)]
    if ch == "R":
        w = 0.70 * H
        rb = (0.56 * H - 2 * i) / 2.0
        bx = x + w - i - rb
        mid = top + 2 * rb
        return w, [stroke([(x + w - i, bot), (bx - 0.15 * rb, mid)], sw),
                   stroke([(bx, mid), (x + i, mid), (x + i, bot)], sw),
                   stroke([(x + i, mid), (x + i, top), (bx, top)], sw),
                   arc(bx, top + rb, rb, -90, 90, sw)]
    if ch == "V":
        w = 0.80 * H
        return w, [stroke([(x + i, top), (x + w / 2.0, bot), (x + w - i, top)], sw)]
    if ch == "A":
        w = 0.80 * H
        t = 0.68
        lx = x + i + (x + w / 2.0 - x - i) * (1 - t)
        rx = x + w - i - (x + w - i - x - w / 2.0) * (1 - t)
        cy = top + (bot - top) * t
        return w, [stroke([(x + i, bot), (x + w / 2.0, top), (x + w - i, bot)], sw),
                   stroke([(lx, cy), (rx, cy)], sw)]
    if ch == "N":
        w = 0.74 * H
        return w, [stroke([(x + i, bot), (x + i, top), (x + w - i, bot), (x + w - i, top)], sw)]
    if ch == "E":
        w = 0.60 * H
        mid = (top + bot) / 2.0
        return w, [stroke([(x + w - i, top), (x + i, top), (x + i, bot), (x + w - i, bot)], sw),
                   stroke([(x + i, mid), (x + w - i - 0.12 * H, mid)], sw)]
    raise ValueError(ch)


def draw_word(canvas, text, cx, y, H, sw, gap, rgb):
    # Measure first, then draw centred on cx.
    widths = [letter(ch, 0, 0, H, sw)[0] for ch in text]
    total = sum(widths) + gap * (len(text) - 1)
    x = cx - total / 2.0
    for ch, w in zip(text, widths):
        for shape in letter(ch, x, y, H, sw)[1]:
            canvas.fill(shape, rgb)
        x += w + gap


# --------------------------------------------------------------------------
# File formats.

def png_bytes(w, h, rgba):
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    raw = bytearray()
    stride = w * 4
    for row in range(h):
        raw.append(0)  # filter: none
        raw += rgba[row * stride:(row + 1) * stride]
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def lzw_encode(indices, min_code_size=8):
    """GIF flavour of LZW: variable code width up to 12 bits, LSB-first packing."""
    clear = 1 << min_code_size
    eoi = clear + 1
    out = bytearray()
    acc = 0
    nbits = 0

    def put(code, size):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    size = min_code_size + 1
    last = eoi            # highest code in use
    table = {}
    put(clear, size)
    cur = indices[0]
    for b in indices[1:]:
        key = (cur << 8) | b
        nxt = table.get(key)
        if nxt is not None:
            cur = nxt
            continue
        put(cur, size)
        last += 1
        table[key] = last
        if last >= (1 << size):
            size += 1
        if last == 4095:
            put(clear, size)
            table = {}
            size = min_code_size + 1
            last = eoi
        cur = b
    put(cur, size)
    put(eoi, size)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif_bytes(w, h, palette, frames, delay_cs, transparent_index):
    """palette: 256 RGB tuples; frames: lists of palette indices, w*h each."""
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", w, h, 0xF7, transparent_index, 0)  # global table, 8 bits
    for rgb in palette:
        out += bytes(rgb)
    # Loop forever.
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in frames:
        # Graphic control: dispose to background, transparent colour on.
        out += b"\x21\xF9\x04" + bytes([(2 << 2) | 1]) + struct.pack("<H", delay_cs) + bytes([transparent_index, 0])
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0)
        out.append(8)
        data = lzw_encode(frame, 8)
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            out.append(len(block))
            out += block
        out.append(0)
    out.append(0x3B)
    return bytes(out)


def ico_bytes(size, rgba):
    """One size x size image, 32 bits per pixel, as a DIB (BGRA bottom-up plus AND mask)."""
    xor = bytearray()
    for row in range(size - 1, -1, -1):
        for col in range(size):
            r, g, b, a = rgba[(row * size + col) * 4:(row * size + col) * 4 + 4]
            xor += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in range(size - 1, -1, -1):
        line = bytearray(mask_stride)
        for col in range(size):
            if rgba[(row * size + col) * 4 + 3] == 0:
                line[col // 8] |= 0x80 >> (col % 8)
        mask += line
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    dim = 0 if size >= 256 else size
    return (struct.pack("<HHH", 0, 1, 1)
            + struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(image), 6 + 16)
            + image)


# --------------------------------------------------------------------------
# The images.

def navigate_logo():
    """White mark for the dark title bar; also every window's icon, so a thin
    dark-blue outline keeps it visible on light backgrounds."""
    size = 128
    c = Canvas(size, size)
    draw_mark(c, size / 2.0, size / 2.0, size * 0.46, WHITE, HOVER, outline_rgb=DARK)
    return size, size, c


def system_version_logo():
    """Mark above the wordmark, dark blue on the light start-up card (136:150)."""
    w, h = 544, 600
    c = Canvas(w, h)
    draw_mark(c, w / 2.0, 215, 165, DARK, HOVER)
    draw_word(c, "ORVANE", w / 2.0, 440, 72, 13, 20, DARK)
    return w, h, c


def program_icon():
    size = 256
    c = Canvas(size, size)
    c.fill(rounded_rect(8, 8, size - 8, size - 8, 48), DARK)
    draw_mark(c, size / 2.0, size / 2.0, 86, WHITE, HOVER)
    return size, size, c


def spinner():
    """Twelve dots on a circle; the head is dark blue, the tail fades out.
    GIF has on/off transparency only, so each dot carries a white rim that is
    blended inside (anti-aliased) and cut hard at its outside edge."""
    size, n, levels = 150, 12, 16
    centre, orbit = size / 2.0, 54.0

    def lerp(a, b, t):
        return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))

    ages = [lerp(DARK, PALE, age / (n - 1.0)) for age in range(n)]
    palette = [(0, 0, 0)]  # 0: transparent
    for col in ages:
        for lv in range(levels):
            palette.append(lerp(WHITE, col, lv / (levels - 1.0)))
    palette += [(0, 0, 0)] * (256 - len(palette))

    frames = []
    for k in range(n):
        frame = bytearray(size * size)
        for i in range(n):
            age = (k - i) % n
            r = 9.5 - 3.5 * age / (n - 1.0)
            rim = 2.0
            ang = 2 * math.pi * i / n - math.pi / 2
            dx, dy = centre + orbit * math.cos(ang), centre + orbit * math.sin(ang)
            for y in range(int(dy - r - rim) - 1, int(dy + r + rim) + 2):
                for x in range(int(dx - r - rim) - 1, int(dx + r + rim) + 2):
                    d = math.hypot(x + 0.5 - dx, y + 0.5 - dy)
                    if d > r + rim:
                        continue
                    inner = max(0.0, min(1.0, 0.5 - (d - r)))
                    lv = int(round(inner * (levels - 1)))
                    frame[y * size + x] = 1 + age * levels + lv
        frames.append(bytes(frame))
    return size, palette, frames


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(here, "..", "resources"))
    out = os.path.abspath(ap.parse_args().out)
    assets, icons, win, linux = (os.path.join(out, d) for d in ("img/assets", "img/icon", "win", "linux"))
    for d in (assets, icons, win, linux):
        os.makedirs(d, exist_ok=True)

    def save(path, data):
        with open(path, "wb") as f:
            f.write(data)
        print(f"wrote {os.path.relpath(path, out)} ({len(data)} bytes)")

    w, h, c = navigate_logo()
    save(os.path.join(assets, "Orvane logo_navigate.png"), png_bytes(w, h, c.rgba_bytes()))
    w, h, c = system_version_logo()
    save(os.path.join(assets, "Orvane logo_ system-version.png"), png_bytes(w, h, c.rgba_bytes()))
    size, palette, frames = spinner()
    save(os.path.join(icons, "waiting.gif"), gif_bytes(size, size, palette, frames, 8, 0))
    w, h, c = program_icon()
    save(os.path.join(win, "OrvaneView.ico"), ico_bytes(w, c.rgba_bytes()))
    save(os.path.join(linux, "orvaneview.png"), png_bytes(w, h, c.rgba_bytes()))


if __name__ == "__main__":
    main()
