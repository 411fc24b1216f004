"""Playback speed in the real OrvaneView on an X server (run under xvfb-run),
through real keys: a recording of a band that crosses the sensor at a known
pace plays at 1/10x and at 10x ([ slower, ] faster). At each speed the band
moves on screen at that many times its recorded pace (the pacing is real),
and the time text shows the speed.

Set E2E_SHOTS to a folder to keep a screenshot of each step.
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_new_user as nu  # noqa: E402
import run_player_keys as pk  # noqa: E402
import run_timeline as tl  # noqa: E402
import screen  # noqa: E402
import x11  # noqa: E402

check = nu.check
SECONDS = 20
LEFT, RIGHT = 100, 1180
PACE = (RIGHT - LEFT) / SECONDS  # canvas pixels per second of recording


def slow_band_recording(path):
    """A band three pixels wide crossing the sensor in SECONDS seconds, one
    time step per millisecond, so that even a 3.3 ms frame shows it."""
    events = []
    for ms in range(SECONDS * 1000):
        x = LEFT + ms * (RIGHT - LEFT) // (SECONDS * 1000)
        for y in range(320, 340):
            for dx in range(3):
                events.append((ms * 1000, x + dx, y, ms & 1))
    nu.write_evt2(path, events)


def time_text_left(v):
    """Screen x where the time text (right of the bar's centre, on the row
    above the seek bar) begins."""
    top = v.fy + v.fh - 108
    left = v.fx + v.fw // 2
    s = screen.grab(v.display, left, top, v.fw // 2, 30)
    xs = [i for j in range(top, top + 30) for i in range(left, left + v.fw // 2 - 20)
          if grey_text(s.at(i, j))]
    return min(xs) if xs else None


def grey_text(c):
    """A pixel of the grey time text on the white bar (not the seek bar's
    blue handle)."""
    r, g, b = c >> 16, (c >> 8) & 0xFF, c & 0xFF
    return max(r, g, b) - min(r, g, b) < 12 and nu.luminance(c) < 190


def pace(v, seconds):
    """Canvas pixels per second of wall time the band moves."""
    x0, t0 = v.band_x(), time.time()
    time.sleep(seconds)
    x1, t1 = v.band_x(), time.time()
    if x0 is None or x1 is None:
        return None
    return (x1 - x0) / (t1 - t0)


def main():
    executable = os.path.abspath(sys.argv[1])
    shots = screen.shots_folder()
    with tempfile.TemporaryDirectory() as workdir:
        band = os.path.join(workdir, "band.raw")
        slow_band_recording(band)
        v = pk.Player(executable, [band], workdir, shots)
        v.view = x11.wait_until(v.view_rect, 10, "frames in the view")
        x11.wait_until(lambda: (v.band_x() or 0) > LEFT + 20, 10, "the band to move (playing)")
        plain = time_text_left(v)
        check(plain is not None, "the time text is on screen (from x %s)" % plain)

        # 1/10x: three steps slower.
        for _ in range(3):
            v.key("bracketleft")
        time.sleep(0.5)
        v.shot("one-tenth")
        slow_text = time_text_left(v)
        check(slow_text is not None and slow_text < plain - 20,
              "at 1/10x the time text names the speed (starts at x %s, was %s)" % (slow_text, plain))
        slow = pace(v, 3.0)
        check(slow is not None and abs(slow - PACE / 10) < PACE / 10 * 0.4,
              "at 1/10x the band moves %.1f px/s (recorded pace %.1f px/s)" % (slow or 0, PACE))

        # The strip under the seek bar: the band's steady rate fills every
        # column of its track.
        strip = x11.wait_until(lambda: tl.Strip(v) if tl.Strip(v).found else None, 10, "the event-rate strip")
        row = strip.row()
        filled = sum(1 for c in row if c == tl.BAR)
        check(filled > 0.95 * len(row), "the event-rate strip is filled (%d of %d columns)" % (filled, len(row)))

        # 10x from the start: the band then crosses the view in two seconds,
        # time enough to measure over one (a repaint late by a frame or two
        # then moves the figure by a few percent, not by a third). Home stops
        # and goes back to the start; six steps faster (1/4, 1/2, 1, 2, 4,
        # 10); Space plays.
        v.key("Home")
        for _ in range(6):
            v.key("bracketright")
        before = v.band_x()
        v.key("space")
        # A slow machine (the sanitizer builds) may take a while to take the
        # keys and repaint: measure once the window shows the new speed and
        # the band moves again.
        x11.wait_until(lambda: (time_text_left(v) or plain) < plain - 10, 5, "the time text to name 10x")
        x11.wait_until(lambda: v.band_x() not in (None, before), 3, "the band to move at 10x")
        fast = pace(v, 1.0)
        v.shot("ten-times")
        check(fast is not None and abs(fast - PACE * 10) < PACE * 10 * 0.3,
              "at 10x the band moves %.0f px/s (recorded pace %.1f px/s)" % (fast or 0, PACE))
        fast_text = time_text_left(v)
        check(fast_text is not None and fast_text < plain - 10,
              "at 10x the time text names the speed (starts at x %s)" % fast_text)

        code, output = v.quit()
        check(code == 0, "Ctrl+Q ends with 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
