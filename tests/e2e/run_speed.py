"""Playback speed in the real OrvaneView on an X server (run under xvfb-run),
through real keys: a recording of a band that crosses the sensor at a known
pace plays at 1x, at 1/10x and at 10x ([ slower, ] faster). The band moves
on screen at 1/10x, clearly slower at 1/10x than at 1x and clearly faster at
10x (the paces measured against the wall clock; how close they come to the
recorded pace is the playback benchmark's business, not a figure a loaded
machine or a sanitizer build can hold), and the time text shows the speed.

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
SECONDS = 40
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
    """Canvas pixels per second of wall time the band moves, between moments
    it is seen to move, at least `seconds` apart: a busy machine (or a
    sanitizer build) may repaint the view seldom, and the band then jumps,
    but each jump shows where playback was when the window was painted.
    Reads once the band is near the end of the recording (where it stops)
    do not count. None without two such moments in a minute."""
    moves = []
    last = v.band_x()
    started = time.monotonic()
    while time.monotonic() - started < 2 * x11.PATIENCE:
        t = time.monotonic()  # the screen is grabbed at once, read after
        x = v.band_x()
        if x is not None and x >= RIGHT - 10:
            break
        if x is not None and x != last:
            moves.append((t, x))
            last = x
            if moves[-1][0] - moves[0][0] >= seconds:
                break
        time.sleep(0.02)
    if len(moves) < 2:
        return None
    (t0, x0), (t1, x1) = moves[0], moves[-1]
    return (x1 - x0) / (t1 - t0)


def main():
    executable = os.path.abspath(sys.argv[1])
    shots = screen.shots_folder()
    with tempfile.TemporaryDirectory() as workdir:
        band = os.path.join(workdir, "band.raw")
        slow_band_recording(band)
        v = pk.Player(executable, [band], workdir, shots)
        v.wait_view("frames in the view")
        x11.wait_until(lambda: (v.band_x() or 0) > LEFT + 20, x11.PATIENCE, "the band to move (playing)")
        plain = time_text_left(v)
        check(plain is not None, "the time text is on screen (from x %s)" % plain)
        normal = pace(v, 3.0)
        check(normal is not None and normal > 0,
              "at 1x the band moves %.1f px/s (recorded pace %.1f px/s)" % (normal or 0, PACE))

        # 1/10x: three steps slower.
        for _ in range(3):
            v.key("bracketleft")
        x11.eventually(lambda: (time_text_left(v) or plain) < plain - 20,
                       lambda: "at 1/10x the time text names the speed (starts at x %s, was %s)"
                       % (time_text_left(v), plain))
        v.shot("one-tenth")
        slow = pace(v, 6.0)
        check(slow is not None and slow > 0, "at 1/10x the band moves on (%.1f px/s)" % (slow or 0))
        # A loaded machine or a sanitizer build may not hold 1x (each frame
        # takes longer than its period) where 1/10x still keeps its pace.
        check(normal > 2 * slow, "1/10x is clearly slower than 1x (%.1f px/s against %.1f px/s)" % (slow, normal))

        # The strip under the seek bar: the band's steady rate fills every
        # column of its track.
        strip = x11.wait_until(lambda: tl.Strip(v) if tl.Strip(v).found else None, x11.PATIENCE,
                               "the event-rate strip")

        def filled():
            row = strip.row()
            return sum(1 for c in row if c == tl.BAR), len(row)

        x11.eventually(lambda: filled()[0] > 0.95 * filled()[1],
                       lambda: "the event-rate strip is filled (%d of %d columns)" % filled())

        # 10x from the start: the band then crosses the view in four seconds.
        # Home stops and goes back to the start; six steps faster (1/4, 1/2,
        # 1, 2, 4, 10); Space plays. The pace is the whole crossing over the
        # wall time from the key to the band's arrival near the end: a slow
        # machine (the sanitizer builds) that takes the keys late or repaints
        # seldom lengthens it by a second or two, not by the factor checked.
        v.key("Home")
        for _ in range(6):
            v.key("bracketright")
        played = time.monotonic()
        v.key("space")
        arrived = x11.wait_until(lambda: (v.band_x() or 0) >= RIGHT - 40 and (v.band_x(), time.monotonic()),
                                 2 * x11.PATIENCE, "the band to cross the view at 10x")
        fast = (arrived[0] - LEFT) / (arrived[1] - played)
        v.shot("ten-times")
        check(fast > 3 * normal, "10x is clearly faster than 1x (%.0f px/s against %.1f px/s)" % (fast, normal))
        x11.eventually(lambda: (time_text_left(v) or plain) < plain - 10,
                       lambda: "at 10x the time text names the speed (starts at x %s)" % time_text_left(v))

        code, output = v.quit()
        check(code == 0, "Ctrl+Q ends with 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
