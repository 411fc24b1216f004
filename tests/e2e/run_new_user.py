"""What a new user meets in the first minutes, in the real OrvaneView on an
X server (run under xvfb-run), through real clicks and keys:

  - the Open Recording and Save As dialogs are readable (painted, with text);
  - the File/Device button loses its hover colour once its menu's entry ran;
  - a click on the seek bar's groove seeks there, the arrow keys step;
  - a recording that ends keeps its last slice on screen, also after a step
    at the end;
  - the camera list's "Open" button ends where the list ends;
  - the demo camera's serial shows whole, clear of " | Time: ";
  - the record button shows recording only once it records, and a name typed
    without an extension is saved as .raw.

Set E2E_SHOTS to a folder to keep a screenshot of each step.
"""

import os
import struct
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen  # noqa: E402
import x11  # noqa: E402
from run_main_window import Program, check  # noqa: E402

TITLE_BAR = 0x004B6A
HOVER = 0x3B80A1
GREY = 0x707070
RECORDING_RED = 0xD83B3B
GROOVE = 0xC7C7C7
SECONDS = 4                       # length of the moving-band recording
CANVAS_W = 1280
BAND_LEFT, BAND_RIGHT = 100, 1180  # the band's way across the canvas
BAND_SPEED = (BAND_RIGHT - BAND_LEFT) / SECONDS  # canvas pixels per second


def luminance(c):
    return (299 * (c >> 16) + 587 * ((c >> 8) & 0xFF) + 114 * (c & 0xFF)) // 1000


def write_evt2(path, events):
    """events: (t, x, y, polarity) in time order."""
    words = []
    high = None
    for t, x, y, p in events:
        if t >> 6 != high:
            high = t >> 6
            words.append((0x8 << 28) | high)
        words.append((p << 28) | ((t & 63) << 22) | (x << 11) | y)
    with open(path, "wb") as f:
        f.write(b"% evt 2.0\n% format EVT2;height=720;width=1280\n% end\n")
        f.write(struct.pack("<%dI" % len(words), *words))


def band_recording(path):
    """A vertical band, three pixels wide, that crosses the sensor from left
    to right in SECONDS seconds: where the band is tells which time a frame
    shows. Solid, so that it survives the view's scaling."""
    events = []
    for ms in range(SECONDS * 1000):
        x = band_at(ms * 1000)
        for y in range(300, 360):
            for dx in range(3):
                events.append((ms * 1000, x + dx, y, ms & 1))
    write_evt2(path, events)


def steady_band(v, wait=0.4):
    """The band's position, once it stays where it is."""
    first = v.band_x()
    time.sleep(wait)
    second = v.band_x()
    return second if first == second else None


def band_settles(v, expected, tolerance, timeout=None):
    """The band's position once it stands still within `tolerance` of
    `expected` (keys and clicks drawn); after the timeout, where it is then,
    for the caller's check to report."""
    return x11.settle(v.band_x, lambda x: abs(x - expected) < tolerance, timeout)


def band_at(us):
    """Canvas x of the band at a time of the band recording."""
    return BAND_LEFT + us * (BAND_RIGHT - BAND_LEFT) // (SECONDS * 1000000)


def two_slice_recording(path):
    """Two 33 ms slices: a block at x 200 in the first, one at x 600 in the
    second."""
    events = []
    for t in range(0, 30000, 1000):
        events += [(t, 200 + t // 1000, y, 1) for y in range(300, 360)]
    for t in range(40000, 60000, 1000):
        events += [(t, 560 + t // 1000, y, 0) for y in range(300, 360)]
    write_evt2(path, events)


class Viewer(Program):
    def __init__(self, executable, workdir, shots):
        super().__init__(executable, workdir)
        self.shots = shots
        self.step = 0
        main = x11.wait_until(lambda: self.window("Widget"), x11.PATIENCE, "the main window")
        self.main = main
        x11.wait_until(lambda: self.find_frame(), x11.PATIENCE, "the title bar to be painted")

    def grab_window(self, window):
        x, y, w, h = self.display.geometry(window)
        return screen.grab(self.display, x, y, w, h)

    def shot(self, name, window=None):
        if not self.shots:
            return
        self.step += 1
        w, h = self.display.screen_size()
        screen.grab(self.display, 0, 0, w, h).save_png(
            os.path.join(self.shots, "%02d-%s.png" % (self.step, name)))

    def find_frame(self):
        """Screen position of the visible frame's top-left corner (the title
        bar's), whatever margin the window keeps around it."""
        x, y, w, h = self.display.geometry(self.main)
        s = screen.grab(self.display, x, y, w, h)
        top = next((j for j in range(y, y + 60) if s.at(x + w // 2, j) == TITLE_BAR), None)
        if top is None:
            return None
        left = next((i for i in range(x, x + 60) if s.at(i, top + 20) == TITLE_BAR), None)
        if left is None:
            return None
        self.fx, self.fy = left, top
        # The frame sits centred in the window, whatever band surrounds it.
        self.fw, self.fh = w - 2 * (left - x), h - 2 * (top - y)
        return (left, top)

    def bar(self, from_centre, from_bottom):
        """Frame offsets of a point of the control bar, which stays centred
        at the bottom of the frame: the buttons' centres 132 px above the
        bottom, the seek bar's groove 64 px, the event-rate strip under it."""
        return (self.fw // 2 + from_centre, self.fh - from_bottom)

    def click(self, dx, dy):
        self.display.click(self.fx + dx, self.fy + dy)
        time.sleep(0.2)

    def activate(self):
        """Gives the main window the keyboard, as no window manager does: a
        click on the image view (which does nothing there), then the wait
        for the focus. A dialog that closes leaves the focus nowhere; the busy
        indicator of a recording still loading swallows the click: clicked
        again until the focus is there."""
        deadline = time.monotonic() + x11.PATIENCE
        while True:
            self.click(400, 300)
            try:
                self.display.wait_focus(self.main, "the main window to take the keys", 2)
                return
            except AssertionError:
                if time.monotonic() > deadline:
                    raise

    def pixel(self, dx, dy):
        return screen.grab(self.display, self.fx + dx, self.fy + dy, 1, 1).at(self.fx + dx, self.fy + dy)

    def menu(self, button_dx, entry_dy=62):
        """Opens a title-bar menu and clicks an entry once the menu is up."""
        before = self.display.viewable_root_children()
        self.click(button_dx, 21)
        self.display.wait_popup(before, "the menu under x %d" % button_dx)
        self.click(button_dx + 25, entry_dy)

    def open_recording(self, path):
        self.menu(63)
        dialog = x11.wait_until(lambda: self.window("Select a raw file"), x11.PATIENCE, "the Open dialog")
        self.display.wait_focus(dialog, "the Open dialog to take the keys")
        screen.type_text(self.display, path)
        screen.key(self.display, "Return")
        x11.wait_until(lambda: not self.window("Select a raw file"), x11.PATIENCE, "the Open dialog to close")
        return dialog

    def view_rect(self):
        """The image view: the bounding box of the canvas grey in the window."""
        x, y, w, h = self.display.geometry(self.main)
        s = screen.grab(self.display, x, y, w, h)
        xs, ys = [], []
        for j in range(y + 60, y + h - 150, 4):
            for i in range(x, x + w, 4):
                if s.at(i, j) == GREY:
                    xs.append(i)
                    ys.append(j)
        if not xs:
            return None
        return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

    def wait_view(self, what):
        """Waits for the image view to be painted whole (the same rectangle
        in two grabs in a row: a slow machine paints a large window in
        parts) and keeps it as the view."""
        last = [None]

        def settled():
            rect = self.view_rect()
            same = rect is not None and rect == last[0]
            last[0] = rect
            return rect if same else None

        self.view = x11.wait_until(settled, x11.PATIENCE, what)
        return self.view

    def event_columns(self):
        """Canvas x of the columns of the view that show events."""
        vx, vy, vw, vh = self.view
        s = screen.grab(self.display, vx, vy, vw, vh)
        cols = []
        rows = range(vy + 290 * vh // 720, vy + 370 * vh // 720)
        for i in range(vx + 2, vx + vw - 2):
            if any(s.at(i, j) != GREY for j in rows):
                cols.append((i - vx) * CANVAS_W // vw)
        return cols

    def band_x(self):
        cols = self.event_columns()
        return sum(cols) / len(cols) if cols else None


def check_readable(viewer, window, what):
    """Checks that a dialog is painted, light, with dark text, once its first
    paint has landed (a slow machine takes a while to draw it)."""
    deadline = time.monotonic() + x11.PATIENCE
    while True:
        s = viewer.grab_window(window)
        counts = s.colours(s.x, s.y, s.width, s.height)
        total = s.width * s.height
        black = counts.get(0, 0)
        light = sum(n for c, n in counts.items() if luminance(c) >= 200)
        dark = sum(n for c, n in counts.items() if luminance(c) <= 90)
        if (black < total // 20 and light > total // 2 and dark > total // 200) or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    check(black < total // 20, "%s: painted background (%.1f %% black)" % (what, 100.0 * black / total))
    check(light > total // 2, "%s: light background (%.0f %%)" % (what, 100.0 * light / total))
    check(dark > total // 200, "%s: dark text on it (%.1f %%)" % (what, 100.0 * dark / total))


def main():
    executable = sys.argv[1]
    shots = screen.shots_folder()
    with tempfile.TemporaryDirectory() as workdir:
        band = os.path.join(workdir, "band.raw")
        band_recording(band)
        short = os.path.join(workdir, "short.raw")
        two_slice_recording(short)

        v = Viewer(executable, workdir, shots)
        check(True, "main window, frame at (%d, %d)" % (v.fx, v.fy))

        # 1. The Open dialog is readable; 6. File loses its hover colour.
        v.menu(63)
        dialog = x11.wait_until(lambda: v.window("Select a raw file"), x11.PATIENCE, "the Open dialog")
        check_readable(v, dialog, "Open Recording dialog")
        v.shot("open-dialog")
        v.display.wait_focus(dialog, "the Open dialog to take the keys")
        screen.type_text(v.display, band)
        screen.key(v.display, "Return")
        x11.wait_until(lambda: not v.window("Select a raw file"), x11.PATIENCE, "the Open dialog to close")
        x11.eventually(lambda: v.pixel(63, 21) == TITLE_BAR,
                       lambda: "File button back to the title bar colour (%06x)" % v.pixel(63, 21))

        # 4. Seek bar: pause, click the groove at a quarter.
        v.wait_view("frames in the view")
        # The canvas is grey while the recording loads (behind the modal busy
        # indicator, which swallows clicks): wait for the band, so that the
        # click pauses a running playback.
        x11.wait_until(lambda: v.band_x() is not None, x11.PATIENCE, "the band to show (playing)")
        v.click(*v.bar(-15, 132))  # pause
        paused = x11.wait_until(lambda: steady_band(v), x11.PATIENCE, "the band to stand still (paused)")
        x, y, w, h = v.display.geometry(v.main)
        groove_y = v.fy + v.bar(0, 64)[1]
        row = screen.grab(v.display, x, groove_y, w, 1)
        # Grey right of the handle, blue left of it.
        groove = [i for i in range(x, x + w) if row.at(i, groove_y) in (GROOVE, TITLE_BAR)]
        check(len(groove) > 300, "seek bar groove found (%d px)" % len(groove))
        g0, g1 = min(groove), max(groove)
        target = g0 + (g1 - g0) // 4
        expected = band_at(SECONDS * 250000)
        v.display.click(target, groove_y)
        # A busy machine may take a while to draw the frame at the click.
        seen = band_settles(v, expected, 40)
        v.shot("groove-click")
        check(seen is not None and abs(seen - expected) < 40,
              "a click on the groove at 1/4 shows the band at x %s (expected about %d)" % (seen, expected))
        # Keys on the focused seek bar: 30 frame steps are one second.
        for _ in range(30):
            screen.key(v.display, "Right")
        moved = band_settles(v, seen + BAND_SPEED, 15)
        check(moved is not None and abs((moved - seen) - BAND_SPEED) < 15,
              "30 Right keys move one second on (band %.0f -> %s)" % (seen, moved))
        screen.key(v.display, "Prior")  # Page Up: one second
        paged = band_settles(v, moved + BAND_SPEED, 15)
        check(paged is not None and abs((paged - moved) - BAND_SPEED) < 15,
              "Page Up moves one second on (band %.0f -> %s)" % (moved, paged))

        # 3. The end: a second before the end, step past it: the last slice
        # stays on screen.
        screen.key(v.display, "End")
        screen.key(v.display, "Next")  # Page Down: one second back
        time.sleep(0.3)
        for _ in range(35):
            v.click(*v.bar(105, 132))  # step forward
        end = band_settles(v, BAND_RIGHT, 12)
        v.shot("steps-past-the-end")
        check(end is not None and abs(end - BAND_RIGHT) < 12,
              "after steps past the end the last slice shows (band at %s)" % end)

        # 3. A short recording that plays to its end keeps its last frame.
        # Each time from a cleared view (Home stops), so that what was on
        # screen before cannot pass for its last slice; the last slice is read
        # once it stands still.
        for attempt in range(4):
            v.activate()
            screen.key(v.display, "Home")
            x11.wait_until(lambda: not v.event_columns(), x11.PATIENCE, "Home to clear the view")
            v.open_recording(short)
            cols = x11.settle(lambda: tuple(v.event_columns()), lambda c: len(c) > 5 and min(c) > 550)
            check(len(cols) > 5 and min(cols) > 550,
                  "short recording, try %d: the ended view shows its last slice (%d columns from x %s)"
                  % (attempt + 1, len(cols), min(cols) if cols else None))
        v.shot("short-ended")

        # Camera list: "Open" ends where the list ends.
        v.menu(128)
        cameras = x11.wait_until(lambda: v.window("CamerasList"), x11.PATIENCE, "the camera list")

        def camera_list():
            """The list's columns and the Open button's, once both are drawn."""
            s = v.grab_window(cameras)
            rows = range(s.y + s.height - 160, s.y + s.height - 10)
            list_row = next((j for j in range(s.y + s.height - 200, s.y, -1)
                             if sum(1 for i in range(s.x, s.x + s.width) if s.at(i, j) == 0xFFFFFF) > 300), None)
            if list_row is None:
                return None
            list_cols = [i for i in range(s.x, s.x + s.width) if s.at(i, list_row) == 0xFFFFFF]
            # The filled button is 50 px high; the frame's border runs the whole height.
            open_cols = [i for i in range(s.x + s.width // 2, s.x + s.width)
                         if 30 < sum(1 for j in rows if s.at(i, j) == TITLE_BAR) < 70]
            return (s, rows, list_cols, open_cols) if open_cols else None

        s, rows, list_cols, open_cols = x11.wait_until(camera_list, x11.PATIENCE, "the camera list to be drawn")
        v.shot("camera-list")
        check(open_cols and max(open_cols) <= max(list_cols),
              "Open button ends at %d, the list at %d" % (max(open_cols), max(list_cols)))
        left_edge = [j for j in rows if s.at(min(open_cols) + 8, j) == TITLE_BAR]
        open_centre = ((min(open_cols) + max(open_cols)) // 2, left_edge[len(left_edge) // 2])
        v.display.click(*open_centre)
        x11.wait_until(lambda: not v.window("CamerasList"), x11.PATIENCE, "the camera list to close")
        x11.eventually(lambda: v.pixel(128, 21) == TITLE_BAR, "Device button back to the title bar colour")

        # 2. The demo camera's serial shows whole, clear of " | Time: ".
        v.wait_view("live frames")
        vx, vy, vw, vh = v.view

        def kind(i):
            """'b' for a column with blue caption text, 'g' for grey text."""
            found = ""
            for j in range(vy - 32, vy - 6):
                c = cap.at(i, j)
                r, b = c >> 16, c & 0xFF
                if luminance(c) < 120 and b > r + 20:
                    return "b"
                if luminance(c) < 170 and abs(r - b) < 12:
                    found = "g"
            return found

        def caption():
            """Kinds of the caption's columns, where "Camera:" ends and where
            "Time:" starts, once the caption shows both."""
            nonlocal cap
            cap = screen.grab(v.display, vx, vy - 40, vw, 40)
            kinds = [kind(i) for i in range(vx, vx + vw // 2)]
            try:
                camera_end = kinds.index("b") + 1
                while kinds[camera_end] == "b" or "b" in kinds[camera_end:camera_end + 6]:
                    camera_end += 1          # through the end of "Camera:"
                return kinds, camera_end, kinds.index("b", camera_end)
            except (ValueError, IndexError):
                return None

        cap = None
        kinds, camera_end, time_start = x11.wait_until(caption, x11.PATIENCE, "the live caption")
        v.shot("live")
        serial = [i for i in range(camera_end, time_start) if kinds[i] == "g"]
        check(len(serial) > 40, "the serial is shown (%d px wide)" % (max(serial) - min(serial) + 1))
        check(time_start - max(serial) >= 12,
              "the serial ends %d px before ' | Time: ' (not cut)" % (time_start - max(serial)))

        # 6. Record: not red while asking; 5. a name without extension gets .raw.
        v.click(*v.bar(-166, 132))
        saving = x11.wait_until(lambda: v.window("Save As"), x11.PATIENCE, "the Save As dialog")
        check_readable(v, saving, "Save As dialog")
        v.shot("save-as")
        rx, ry = v.bar(-186, 152)
        rec = screen.grab(v.display, v.fx + rx, v.fy + ry, 40, 40)
        check(RECORDING_RED not in rec.colours(rec.x, rec.y, 40, 40),
              "the record button is not red while the name is asked for")
        take = os.path.join(workdir, "take_one")
        v.display.wait_focus(saving, "the Save As dialog to take the keys")
        screen.key(v.display, "a", ("Control_L",))
        screen.type_text(v.display, take)
        screen.key(v.display, "Return")
        x11.wait_until(lambda: not v.window("Save As"), x11.PATIENCE, "the Save As dialog to close")

        def red():
            rec = screen.grab(v.display, v.fx + rx, v.fy + ry, 40, 40)
            return RECORDING_RED in rec.colours(rec.x, rec.y, 40, 40)

        x11.eventually(red, "the record button is red while recording")
        v.click(*v.bar(-166, 132))
        x11.eventually(lambda: os.path.exists(take + ".raw") and os.path.getsize(take + ".raw") > 1000,
                       "the recording was saved as take_one.raw")
        v.open_recording(take + ".raw")
        x11.wait_until(lambda: len(v.event_columns()) > 10, x11.PATIENCE, "the saved recording to play")
        check(True, "the saved recording opens and plays")

        # Close.
        x, y, w, h = v.display.geometry(v.main)
        right = next(i for i in range(x + w - 1, x, -1) if v.pixel(i - v.fx, 21) == TITLE_BAR)
        # A busy machine may drop a click that lands while the window is
        # repainting: clicked again until the program has gone.
        for _ in range(5):
            v.display.click(right - 8 - 15, v.fy + 20)
            if v.ended(10):
                break
        code, _ = v.finish()
        check(code == 0, "exit code 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
