"""orvane.render draws events as the viewer does, in every display mode and
colour map, the same frames as orvane-raw render."""

import os
import subprocess

import numpy as np
import pytest

import orvane
from conftest import make_events

BACKGROUND = (0x70, 0x70, 0x70)
COLOURS = {0: (0x33, 0x3D, 0x40), 1: (0xB4, 0xBC, 0xBF)}  # RGB of off and on events


def expected_frame(ev, width, height):
    frame = np.empty((height, width, 3), dtype=np.uint8)
    frame[:] = BACKGROUND
    for e in ev:  # in order: the later event at a pixel wins
        if e["x"] < width and e["y"] < height:
            frame[e["y"], e["x"]] = COLOURS[int(e["p"] != 0)]
    return frame


@pytest.mark.parametrize("width, height", [(1280, 720), (320, 240), (1500, 800)])
def test_render_draws_the_viewers_colours_later_events_over_earlier(width, height):
    ev = make_events(20_000, seed=3)
    ev["x"] = np.random.default_rng(4).integers(0, 1400, len(ev))  # some beyond the frame
    ev["y"] = np.random.default_rng(5).integers(0, 750, len(ev))
    ev["p"][::7] = 5  # any non-zero polarity is "on"
    frame = orvane.render(ev, width, height)
    assert frame.shape == (height, width, 3) and frame.dtype == np.uint8
    np.testing.assert_array_equal(frame, expected_frame(ev, width, height))


def test_render_of_no_events_is_the_background():
    frame = orvane.render(np.zeros(0, dtype=orvane.EVENT_DTYPE))
    assert frame.shape == (720, 1280, 3)
    assert np.all(frame == BACKGROUND)


# --- Display modes: the same frames as orvane-raw render --mode ------------


def read_png(path):
    """An 8-bit RGB PNG (as OpenCV writes them) as an (H, W, 3) array."""
    import struct
    import zlib

    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            w, h, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 2)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = w * 3
    out = bytearray(h * stride)
    prev = bytearray(stride)
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        out[y * stride : (y + 1) * stride] = line
        prev = line
    return np.frombuffer(bytes(out), dtype=np.uint8).reshape(h, w, 3)


MW, MH = 48, 32


@pytest.fixture(scope="module")
def mode_events():
    """Events within one 33 ms frame on a 48 x 32 sensor, some pixels hit often."""
    rng = np.random.default_rng(21)
    n = 3000
    ev = np.zeros(n, dtype=orvane.EVENT_DTYPE)
    ev["t"] = np.sort(rng.integers(1000, 30000, n))
    ev["x"] = np.minimum(rng.geometric(0.08, n) - 1, MW - 1)
    ev["y"] = rng.integers(0, MH, n)
    ev["p"] = rng.integers(0, 2, n)
    return ev


MODES = [
    ("polarity", "viridis", []),
    ("on", "viridis", []),
    ("off", "viridis", []),
    ("time-surface", "viridis", []),
    ("time-surface", "grey", ["tau_us=5000"]),
    ("time-surface", "polarity", []),
    ("count", "viridis", []),
    ("count", "grey", ["log"]),
]


@pytest.mark.parametrize("mode, colormap, extra", MODES, ids=["-".join([m, c, *e]) for m, c, e in MODES])
def test_render_modes_equal_orvane_raw_render(mode, colormap, extra, mode_events, tmp_path):
    tool = os.environ.get("ORVANE_RAW")
    if not tool:
        pytest.skip("orvane-raw is not built")
    path = str(tmp_path / "events.npy")  # a NumPy recording has frames of its own size
    orvane.write(path, mode_events, MW, MH)
    kwargs = {}
    spec = mode
    for e in extra:
        if e.startswith("tau_us="):
            kwargs["tau_us"] = int(e.split("=")[1])
            spec += ":" + e.split("=")[1]
        elif e == "log":
            kwargs["log"] = True
            spec += ":log"
    out = tmp_path / "frames"
    subprocess.run([tool, "render", path, str(out), "--mode", spec, "--colormap", colormap],
                   check=True, capture_output=True)
    frames = sorted(out.glob("*.png"))
    assert len(frames) == 1
    want = read_png(frames[0])
    got = orvane.render(mode_events, MW, MH, mode=mode, colormap=colormap, **kwargs)
    np.testing.assert_array_equal(got, want)


def test_render_mode_pixels(mode_events):
    ev = np.zeros(4, dtype=orvane.EVENT_DTYPE)
    ev[:] = [(100, 1, 1, 1), (200, 2, 1, 0), (300, 2, 1, 0), (30_100, 3, 3, 1)]
    # On and off alone: the other polarity's pixel stays background.
    on = orvane.render(ev, 8, 8, mode="on")
    off = orvane.render(ev, 8, 8, mode="off")
    assert tuple(on[1, 1]) == COLOURS[1] and tuple(on[1, 2]) == BACKGROUND
    assert tuple(off[1, 2]) == COLOURS[0] and tuple(off[1, 1]) == BACKGROUND
    # Time surface in grey: the latest event is white, an event tau earlier
    # exp(-1) of white, a pixel without events black.
    ts = orvane.render(ev, 8, 8, mode="time-surface", colormap="grey", tau_us=30_000)
    assert tuple(ts[3, 3]) == (255, 255, 255)
    assert abs(int(ts[1, 1, 0]) - round(255 * np.exp(-1))) <= 1
    assert tuple(ts[0, 0]) == (0, 0, 0)
    # Signed: an off pixel lies below the middle grey, an on one above.
    signed = orvane.render(ev, 8, 8, mode="time-surface", colormap="grey", signed=True)
    assert signed[1, 2, 0] < 128 < signed[3, 3, 0] and signed[0, 0, 0] in (127, 128)
    # Count in grey: the pixel with the most events is white, one with half of
    # it mid grey; the logarithmic scale lifts the smaller count.
    cnt = orvane.render(ev, 8, 8, mode="count", colormap="grey")
    assert tuple(cnt[1, 2]) == (255, 255, 255) and abs(int(cnt[1, 1, 0]) - 128) <= 1
    assert orvane.render(ev, 8, 8, mode="count", colormap="grey", log=True)[1, 1, 0] > cnt[1, 1, 0]
    # Viridis: from dark violet to yellow.
    vir = orvane.render(ev, 8, 8, mode="count", colormap="viridis")
    assert vir[1, 2, 0] > 200 and vir[1, 2, 2] < 80 and vir[0, 0, 2] > vir[0, 0, 1]


BAD_RENDERS = [
    ({"mode": "heat"}, "unknown mode"),
    ({"colormap": "jet"}, "unknown colormap"),
    ({"mode": "time-surface", "tau_us": 0}, "tau_us"),
    ({"mode": "count", "signed": True}, "time-surface mode only"),
    ({"mode": "polarity", "log": True}, "count mode only"),
    ({"width": 0}, "width and height"),
]


@pytest.mark.parametrize("kwargs, message", BAD_RENDERS, ids=[m for _, m in BAD_RENDERS])
def test_render_bad_arguments(kwargs, message):
    with pytest.raises(ValueError, match=message):
        orvane.render(np.zeros(1, dtype=orvane.EVENT_DTYPE), **kwargs)


def test_time_surface_needs_times():
    ev = np.zeros(1, dtype=[("x", "u2"), ("y", "u2"), ("p", "u1")])
    assert orvane.render(ev, 4, 4).shape == (4, 4, 3)  # times are not needed to draw polarities
    with pytest.raises(ValueError, match="no field \"t\""):
        orvane.render(ev, 4, 4, mode="time-surface")
