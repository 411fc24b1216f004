"""A recording of another format, in the real OrvaneView on an X server (run
under xvfb-run), opened through File > Open Recording with real clicks and
keys:

  - an AEDAT 4 recording of a 346 x 260 sensor (written by orvane-raw
    convert, the project's writer, from a CSV file) fills the view at its
    own aspect, not at the 16:9 of raw recordings, with its events along the
    edges of the image;
  - its times are a wall clock's (microseconds since 1970), and the time
    text counts from its first event: stopped at the start, the text is as
    wide as that of a raw recording of the same length counting from 0,
    where the wall clock's minutes would make it far wider;
  - an AEDAT 2.0 recording of a DAVIS346 (written here byte by byte) fills
    the view at 346 x 260 too, its events on the sensor's row 0 drawn along
    the bottom edge of the image: the format counts rows from the bottom.

Set E2E_SHOTS to a folder to keep a screenshot of each step.
"""

import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_new_user as nu  # noqa: E402
import x11  # noqa: E402
from run_player_keys import Player  # noqa: E402
from run_speed import time_text_left  # noqa: E402

check = nu.check

WIDTH, HEIGHT = 346, 260
START_US = 1714564800250000  # 2024-05-01 12:00:00.25 UTC
STEP_US = 20                 # one event every 20 us along the edges
EVENTS = (0xB4BCBF, 0x333D40)  # on and off events on screen


def edges():
    """The pixels along the edges of the sensor, once around."""
    ring = [(x, 0) for x in range(WIDTH)] + [(WIDTH - 1, y) for y in range(1, HEIGHT)]
    ring += [(x, HEIGHT - 1) for x in range(WIDTH - 2, -1, -1)] + [(0, y) for y in range(HEIGHT - 2, 0, -1)]
    return ring


def edge_recording(csv_path, seconds):
    """Events running around the edges of the sensor (once every 24 ms, so
    that each frame shows them all) for that long, from START_US."""
    ring = edges()
    with open(csv_path, "w") as f:
        f.write("t,x,y,p\n")
        for i in range(seconds * 1000000 // STEP_US):
            x, y = ring[i % len(ring)]
            f.write("%d,%d,%d,%d\n" % (START_US + i * STEP_US, x, y, i & 1))


def aedat2_bottom_row(path, seconds):
    """An AEDAT 2.0 file of a DAVIS346: events along the sensor's row 0 (the
    bottom one: AEDAT 2 counts rows from the bottom), the whole row every
    10 ms. Records are big-endian (address, time); a DAVIS polarity event's
    address holds y in bits 22-30, x in bits 12-21 and the polarity in bit
    11."""
    with open(path, "wb") as f:
        f.write(b"#!AER-DAT2.0\r\n# AEChip: eu.seebetter.ini.chips.davis.DAVIS346B\r\n")
        for t in range(0, seconds * 1000000, 10000):
            f.write(b"".join(struct.pack(">II", x << 12 | (x & 1) << 11, t + x * 10000 // WIDTH)
                             for x in range(WIDTH)))


def edge_aedat4(tool, workdir, seconds):
    """The edge recording as an AEDAT 4 file written by orvane-raw convert; its path."""
    csv = os.path.join(workdir, "edges.csv")
    edge_recording(csv, seconds)
    aedat = os.path.join(workdir, "edges.aedat4")
    done = subprocess.run([tool, "convert", csv, aedat], capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, "orvane-raw convert writes the AEDAT 4 file (%s)" % done.stderr.strip())
    return aedat


def is_event_colour(c):
    """An on or off event's colour on screen."""
    return any(all(abs(((c >> k) & 0xFF) - ((e >> k) & 0xFF)) < 24 for k in (0, 8, 16)) for e in EVENTS)


def stopped_time_text(v):
    """Home stops at the start; the time text's left end once it stands."""
    v.activate()
    v.key("Home")
    return x11.settle(lambda: time_text_left(v), lambda x: x is not None)


def main():
    executable = os.path.abspath(sys.argv[1])
    tool = os.path.abspath(sys.argv[2])
    shots = nu.screen.shots_folder()
    with tempfile.TemporaryDirectory() as workdir:
        aedat = edge_aedat4(tool, workdir, nu.SECONDS)
        band = os.path.join(workdir, "band.raw")
        nu.band_recording(band)

        v = Player(executable, [], workdir, shots)
        # 1. File > Open Recording, the path typed into the dialog.
        v.open_recording(aedat)
        x, y, w, h = v.wait_view("the AEDAT 4 recording in the view")
        v.shot("aedat4")
        aspect = w / h
        check(abs(aspect - WIDTH / HEIGHT) < 0.04,
              "the view shows %d x %d, the aspect of %d x %d (%.3f, not 16:9)" % (w, h, WIDTH, HEIGHT, aspect))
        check(h > 200, "the image is fitted to the view (%d px high)" % h)

        # The events along the edges of the image: columns along its top and
        # rows along its left side show them, just inside or beside the grey.
        event_colour = is_event_colour

        def edges_shown():
            s = nu.screen.grab(v.display, x - 4, y - 4, w + 8, h + 8)
            top = sum(1 for i in range(x + 4, x + w - 4) if any(event_colour(s.at(i, j)) for j in range(y - 4, y + 4)))
            left = sum(1 for j in range(y + 4, y + h - 4) if any(event_colour(s.at(i, j)) for i in range(x - 4, x + 4)))
            return top / (w - 8), left / (h - 8)

        top, left = edges_shown()
        check(top > 0.9 and left > 0.9,
              "the events run along the top and left edges of the image (%.0f%% and %.0f%% of them)"
              % (100 * top, 100 * left))

        # 2. The time text counts from the first event.
        aedat_left = stopped_time_text(v)
        v.shot("aedat4-stopped")
        check(aedat_left is not None, "the time text is on screen (from x %s)" % aedat_left)

        v.open_recording(band)
        x2, y2, w2, h2 = v.wait_view("the raw recording in the view")
        check(abs(w2 / h2 - 16 / 9) < 0.04, "a raw recording is back at 16:9 (%d x %d)" % (w2, h2))
        raw_left = stopped_time_text(v)
        v.shot("raw-stopped")
        check(raw_left is not None and abs(aedat_left - raw_left) <= 4,
              "the AEDAT 4 time text is as wide as a raw recording's from 0 (from x %s and %s)"
              % (aedat_left, raw_left))

        # 3. An AEDAT 2 recording: its own aspect, row 0 at the bottom.
        old = os.path.join(workdir, "davis.aedat")
        aedat2_bottom_row(old, nu.SECONDS)
        v.open_recording(old)
        x3, y3, w3, h3 = v.wait_view("the AEDAT 2 recording in the view")
        v.shot("aedat2")
        check(abs(w3 / h3 - WIDTH / HEIGHT) < 0.04, "the AEDAT 2 view shows %d x %d, the aspect of %d x %d"
              % (w3, h3, WIDTH, HEIGHT))

        def rows_shown():
            s = nu.screen.grab(v.display, x3 - 4, y3 - 4, w3 + 8, h3 + 8)

            def share(j0, j1):
                return sum(1 for i in range(x3 + 4, x3 + w3 - 4)
                           if any(event_colour(s.at(i, j)) for j in range(j0, j1))) / (w3 - 8)
            return round(share(y3 + h3 - 4, y3 + h3 + 4), 2), round(share(y3 - 4, y3 + 4), 2)

        bottom, top = x11.settle(rows_shown, lambda r: r[0] > 0.9)
        check(bottom > 0.9 and top < 0.1, "row 0 is drawn along the bottom edge (%.0f%%), not the top (%.0f%%)"
              % (100 * bottom, 100 * top))

        v.activate()
        code, output = v.quit()
        check(code == 0, "Ctrl+Q ends with 0")
        check("not raw file." not in output and "Cannot open" not in output, "every file opened without complaint")
    return 0


if __name__ == "__main__":
    sys.exit(main())
