"""The filters and display modes as a user drives them, in the real
OrvaneView on an X server (run under xvfb-run), through real keys and the
pointer:

  - a recording of a band crossing the sensor among scattered noise plays;
    paused, the view shows noise dots around the band;
  - Ctrl+F opens "Filters and display"; Alt+B turns the background activity
    filter on; a step forward (Right) draws the frame again: the noise is
    gone, the band stays;
  - Shift+drag on the view draws a region of interest around the upper part
    of the band: after a step, the band below the region is gone;
  - Alt+M and the arrow keys choose the time surface: after a step the view
    is coloured (no grey background left) with a colour bar at its right.

Set E2E_SHOTS to a folder to keep a screenshot of each step.
"""

import os
import random
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen  # noqa: E402
import x11  # noqa: E402
from run_main_window import check  # noqa: E402
from run_new_user import GREY, Viewer, band_at, write_evt2  # noqa: E402

SECONDS = 4
NOISE_PER_MS = 150  # scattered single events: a neighbour within 10 ms is rare


def noisy_band_recording(path):
    """The band of the other runs (3 pixels wide, rows 300-359, crossing the
    sensor in 4 s) among noise: events at random pixels every millisecond."""
    rng = random.Random(5)
    events = []
    for ms in range(SECONDS * 1000):
        t = ms * 1000
        x = band_at(t)
        for y in range(300, 360):
            for dx in range(3):
                events.append((t, x + dx, y, ms & 1))
        for _ in range(NOISE_PER_MS):
            events.append((t, rng.randrange(1280), rng.randrange(720), rng.randrange(2)))
    write_evt2(path, events)


def dots_outside_band(v):
    """Pixels of the view that are not grey in its upper and lower thirds
    (away from the band's rows)."""
    vx, vy, vw, vh = v.view
    s = screen.grab(v.display, vx, vy, vw, vh)
    n = 0
    for j in list(range(vy + 20, vy + vh * 250 // 720)) + list(range(vy + vh * 420 // 720, vy + vh - 20)):
        for i in range(vx + 4, vx + vw - 80, 2):
            n += s.at(i, j) != GREY
    return n


def band_rows(v):
    """View rows (canvas y) where the band shows, around its column."""
    vx, vy, vw, vh = v.view
    cols = v.event_columns()
    if not cols:
        return []
    s = screen.grab(v.display, vx, vy, vw, vh)
    # The median column: a dot of noise left beside the band does not move it.
    cx = vx + sorted(cols)[len(cols) // 2] * vw // 1280
    return [(j - vy) * 720 // vh for j in range(vy, vy + vh)
            if any(s.at(i, j) != GREY for i in range(max(cx - 6, vx), min(cx + 7, vx + vw)))]


def shift_drag(display, start, end):
    """A left-button drag with Shift held."""
    shift = screen._x11.XKeysymToKeycode(display._dpy, screen._x11.XStringToKeysym(b"Shift_L"))
    screen._xtst.XTestFakeKeyEvent(display._dpy, shift, 1, 0)
    screen._x11.XSync(display._dpy, 0)
    time.sleep(0.1)
    display.drag(start, end)
    screen._xtst.XTestFakeKeyEvent(display._dpy, shift, 0, 0)
    screen._x11.XSync(display._dpy, 0)
    time.sleep(0.1)


def step_until(v, changed, what):
    """Right (one frame forward) in the main window, again while the view
    does not show what `changed()` looks for: a setting made in the panel
    applies from the next frame drawn."""
    v.activate()

    def stepped():
        screen.key(v.display, "Right")
        return x11.settle(changed, lambda held: bool(held), timeout=2)

    return x11.wait_until(stepped, x11.PATIENCE, what)


def close_panel(v, panel):
    """Escape closes the panel (the view is under it); pressed again while
    the panel is still there (a key typed just before may still be
    handled)."""
    def closed():
        if not v.window("Filters and display"):
            return True
        v.display.wait_focus(panel, "the panel to have the keys")
        screen.key(v.display, "Escape")
        return x11.settle(lambda: not v.window("Filters and display"), lambda gone: gone, timeout=2)

    x11.wait_until(closed, x11.PATIENCE, "the panel to close")


def main():
    executable = sys.argv[1]
    shots = screen.shots_folder()
    with tempfile.TemporaryDirectory() as workdir:
        recording = os.path.join(workdir, "noisy.raw")
        noisy_band_recording(recording)
        v = Viewer(executable, workdir, shots)
        v.open_recording(recording)
        v.wait_view("frames in the view")
        x11.wait_until(lambda: v.band_x() is not None, x11.PATIENCE, "the band to show (playing)")
        v.click(*v.bar(-15, 110))  # pause
        x11.wait_until(lambda: dots_outside_band(v) > 200, x11.PATIENCE, "noise dots around the band")
        noisy = dots_outside_band(v)
        v.shot("noise")
        check(noisy > 200, "the paused view shows noise around the band (%d dots)" % noisy)

        # Ctrl+F: the panel; Alt+B: the background activity filter.
        v.activate()
        screen.key(v.display, "f", ("Control_L",))
        panel = x11.wait_until(lambda: v.window("Filters and display"), x11.PATIENCE, "the filters panel")
        v.display.wait_focus(panel, "the panel to take the keys")
        screen.key(v.display, "b", ("Alt_L",))
        v.shot("panel")
        close_panel(v, panel)
        step_until(v, lambda: dots_outside_band(v) < noisy // 10, "the noise to go")
        quiet = dots_outside_band(v)
        v.shot("filtered")
        check(quiet < noisy // 10, "background activity on: the noise is gone (%d dots, %d before)" % (quiet, noisy))
        check(v.band_x() is not None, "and the band stays")

        # Shift+drag around the upper half of the band: its lower half goes.
        rows = band_rows(v)
        check(rows and min(rows) < 310 and max(rows) > 350, "the band spans rows 300-359 (%s)" % rows[:3])
        vx, vy, vw, vh = v.view
        bx = vx + int(v.band_x()) * vw // 1280
        top, middle = vy + 250 * vh // 720, vy + 330 * vh // 720
        shift_drag(v.display, (bx - 60, top), (bx + 120, middle))
        step_until(v, lambda: band_rows(v) and max(band_rows(v)) < 340, "the band to show inside the region only")
        rows = band_rows(v)
        v.shot("region")
        check(rows and max(rows) < 340 and min(rows) < 310,
              "Shift+drag drew the region: the band shows only inside it (rows %d-%d)" % (min(rows), max(rows)))

        # The time surface through the panel's mode box.
        screen.key(v.display, "f", ("Control_L",))
        panel = x11.wait_until(lambda: v.window("Filters and display"), x11.PATIENCE, "the panel again")
        v.display.wait_focus(panel, "the panel to take the keys again")
        screen.key(v.display, "m", ("Alt_L",))
        for _ in range(3):
            screen.key(v.display, "Down")
        v.shot("panel-time-surface")
        close_panel(v, panel)

        def coloured():
            s = screen.grab(v.display, vx, vy, vw, vh)
            greys = sum(s.at(i, j) == GREY for j in range(vy + 10, vy + vh - 10, 16)
                        for i in range(vx + 10, vx + vw - 90, 16))
            return greys == 0

        step_until(v, coloured, "the time surface to colour the view")
        v.shot("time-surface")
        # The bar at the view's right edge: yellow at the top of the map,
        # purple at its bottom, in one column.
        x, y, w, h = v.display.geometry(v.main)
        s = screen.grab(v.display, x, y, w, h)

        def yellow(c):
            return (c >> 16) > 180 and ((c >> 8) & 0xFF) > 180 and (c & 0xFF) < 120

        def purple(c):
            return (c >> 16) < 120 and ((c >> 8) & 0xFF) < 60 and (c & 0xFF) > 50

        bar = [i for i in range(vx + vw // 2, x + w) if yellow(s.at(i, vy + 40)) and purple(s.at(i, vy + vh - 40))]
        check(bar, "a colour bar at the view's right edge (yellow over purple)")
        check(coloured(), "the time surface colours the whole view")
        v.activate()
        screen.key(v.display, "q", ("Control_L",))
        code, _ = v.finish()
        check(code == 0, "Ctrl+Q ends the program normally")


if __name__ == "__main__":
    main()
