"""The event-rate strip under the seek bar, in the real OrvaneView on an X
server (run under xvfb-run), through real clicks:

  - a recording with a quiet second in its middle opens: the strip appears
    under the seek slider and fills, with bars before and after the gap and
    none in it;
  - a click on the strip seeks there as a click on the groove does: paused,
    the view shows the frame of that time, the position mark moves there, and
    a click into the gap shows an empty frame.

Set E2E_SHOTS to a folder to keep a screenshot of each step.
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_new_user as nu  # noqa: E402
import screen  # noqa: E402
import x11  # noqa: E402
from run_player_keys import Player  # noqa: E402

check = nu.check

# The strip's colours: its ground, columns not counted yet, the bars and the
# position mark.
GROUND = 0xEBEBEB
PENDING = 0xF7F7F7
BAR = 0x3B80A1
MARK = 0x004B6A
STRIP = (GROUND, PENDING, BAR, MARK)

GAP_FROM, GAP_TO = 1500000, 2500000  # no events in [GAP_FROM, GAP_TO)
BURST_FROM, BURST_TO = 3000000, 3100000  # ten times the events


def gap_recording(path):
    """The band recording of run_new_user (a band that crosses the sensor in
    four seconds, 60 events a millisecond) with a quiet second from 1.5 s and
    a burst at 3 s."""
    events = []
    for ms in range(nu.SECONDS * 1000):
        t = ms * 1000
        if GAP_FROM <= t < GAP_TO:
            continue
        n = 600 if BURST_FROM <= t < BURST_TO else 60
        x = nu.band_at(t)
        for k in range(n):
            events.append((t + k * 1000 // n, x + k % 3, 300 + k % 60, ms & 1))
    nu.write_evt2(path, events)
    return events[0][0], events[-1][0]


class Strip:
    """Where the strip is on screen: the rows it covers and its track."""

    def __init__(self, v):
        self.v = v
        x, y, w, h = v.display.geometry(v.main)
        s = screen.grab(v.display, x, y, w, h)
        rows = [j for j in range(y + h - 200, y + h)
                if sum(1 for i in range(x, x + w, 2) if s.at(i, j) in STRIP) > 150]
        self.found = bool(rows)
        if not rows:
            return
        self.top, self.bottom = min(rows), max(rows)
        xs = [i for i in range(x, x + w) if s.at(i, self.bottom) in STRIP]
        self.left, self.right = min(xs), max(xs)

    def row(self, y=None):
        """Colours of one row of the track (the bottom row by default, where
        every bar reaches)."""
        y = self.bottom if y is None else y
        s = screen.grab(self.v.display, self.left, y, self.right - self.left + 1, 1)
        return [s.at(i, y) for i in range(self.left, self.right + 1)]

    def x_of(self, t, start, end):
        return self.left + round((t - start) * (self.right - self.left) / (end - start))


def main():
    executable = os.path.abspath(sys.argv[1])
    shots = screen.shots_folder()

    with tempfile.TemporaryDirectory() as workdir:
        path = os.path.join(workdir, "gap.raw")
        start, end = gap_recording(path)
        v = Player(executable, [path], workdir, shots)
        v.wait_view("frames in the view")

        # 1. The strip appears under the slider and fills.
        strip = x11.wait_until(lambda: (lambda s: s if s.found else None)(Strip(v)), x11.PATIENCE, "the strip")
        width = strip.right - strip.left + 1
        check(width > 400, "the strip spans the seek bar (%d px)" % width)
        check(strip.bottom - strip.top + 1 >= 15, "the strip is %d px high" % (strip.bottom - strip.top + 1))
        x11.wait_until(lambda: PENDING not in strip.row(), x11.PATIENCE, "the strip to be counted")
        v.shot("filled")
        row = strip.row()

        def bars(t0, t1):
            a, b = strip.x_of(t0, start, end) - strip.left, strip.x_of(t1, start, end) - strip.left
            return sum(1 for c in row[a:b + 1] if c == BAR), b - a + 1

        before, n_before = bars(start + 50000, GAP_FROM - 50000)
        inside, n_inside = bars(GAP_FROM + 50000, GAP_TO - 50000)
        after, n_after = bars(GAP_TO + 50000, end - 50000)
        check(before > 0.9 * n_before, "bars before the gap (%d of %d columns)" % (before, n_before))
        check(inside == 0, "no bar in the quiet second (%d of %d columns)" % (inside, n_inside))
        check(after > 0.9 * n_after, "bars after the gap (%d of %d columns)" % (after, n_after))

        # The burst stands taller than the quiet band beside it (a log scale:
        # ten times the rate is a little taller, not ten times).
        def height(t):
            x = strip.x_of(t, start, end)
            s = screen.grab(v.display, x, strip.top, 1, strip.bottom - strip.top + 1)
            return sum(1 for j in range(strip.top, strip.bottom + 1) if s.at(x, j) == BAR)

        burst, quiet = height((BURST_FROM + BURST_TO) // 2), height(3500000)
        check(quiet > 0 and quiet < burst, "the burst is taller (%d px) than the quiet part (%d px)" % (burst, quiet))

        # 2. Clicks on the strip seek, paused.
        v.key("space")
        x11.wait_until(lambda: nu.steady_band(v), x11.PATIENCE, "the band to stand still (paused)")

        def mark():
            """Centre of the position mark on the strip's top row, or None."""
            marks = [i for i, c in enumerate(strip.row(strip.top)) if c == MARK]
            return strip.left + sum(marks) / len(marks) if marks else None

        for t, what in ((1000000, "before the gap"), (3500000, "after the gap")):
            x = strip.x_of(t, start, end)
            v.display.click(x, (strip.top + strip.bottom) // 2)
            band = nu.band_settles(v, nu.band_at(t), 12)
            v.shot("seek-" + what.replace(" ", "-"))
            check(band is not None and abs(band - nu.band_at(t)) < 12,
                  "a click %s shows its frame (band %s, expected %d)" % (what, band, nu.band_at(t)))
            at = x11.settle(mark, lambda m: abs(m - x) <= 2)
            check(at is not None and abs(at - x) <= 2,
                  "the position mark moved to the click (at %s, clicked %d)" % (at, x))
        x = strip.x_of((GAP_FROM + GAP_TO) // 2, start, end)
        v.display.click(x, (strip.top + strip.bottom) // 2)
        x11.settle(lambda: tuple(v.event_columns()), lambda cols: not cols)
        v.shot("seek-gap")
        check(not v.event_columns(), "a click into the gap shows an empty frame")

        code, output = v.quit()
        check(code == 0, "Ctrl+Q ends with 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
