"""End-to-end runs of the real OrvaneView on an X server (run under xvfb-run).

  run_main_window.py <OrvaneView> start-and-close
      start-up dialog, then the main window centred and styled; the close
      button ends the program with exit code 0 and config.ini written.
  run_main_window.py <OrvaneView> frameless
      move by the title bar, resize by the right edge, maximise by the
      button and restore by a double click on the title bar.

Both run with the picom compositor and no window manager, the setting the
program was made for: its windows draw their shadow band and translucent
corners only where the desktop composites, and it moves, resizes and
maximises itself. (run_desktop.py covers a desktop without a compositor
and a window manager.)

Coordinates inside the window follow its layout: the visible frame starts
19 px inside the window (shadow margin 10 + layout margin 9), the title bar
is 40 px high, the window buttons sit 8 px from its right end.
"""

import configparser
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen  # noqa: E402
import x11  # noqa: E402

TITLE_BAR = 0x004B6A
WHITE = 0xFFFFFF
PANEL = 0xF2F2F2
FRAME = 19            # window edge to the visible frame, normal state
WIDTH, HEIGHT = 900, 733


def check(condition, message):
    if not condition:
        raise AssertionError(message)
    print("ok:", message)


CARD_STARTS = 3       # starts of the program given to catch its start-up card painted


class Program:
    def __init__(self, executable, workdir):
        self.executable, self.workdir = executable, workdir
        self.display = x11.Display()
        self._start()

    def _start(self):
        self.started = time.monotonic()
        self.process = subprocess.Popen([self.executable], cwd=self.workdir, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)

    def window(self, title):
        windows = self.display.viewable_windows(title)
        return windows[0] if len(windows) == 1 else None

    def card_picture(self, ready=None):
        """The start-up card's rectangle and a grab of it once its first paint
        has landed (its dark blue header strip, 500 x 50 px, drawn) and
        ready(rect) holds, taken while the card was still up. The card closes
        two seconds after the program made it: on a machine too slow to paint
        it by then, the program is started again, up to CARD_STARTS times,
        and only then is the test failed."""
        seen = []
        for start in range(CARD_STARTS):
            if start:
                self.process.kill()
                self.process.communicate()
                self._start()
            dialog = x11.wait_until(lambda: self.window("Dialog"), x11.PATIENCE, "the start-up card")
            while self.display.is_viewable(dialog):
                rect = self.display.geometry(dialog)
                shot = screen.grab(self.display, *rect)
                if not self.display.is_viewable(dialog):
                    break  # gone while it was read
                header = shot.colours(rect[0], rect[1], rect[2], min(80, rect[3])).get(TITLE_BAR, 0)
                if header > 20000 and (ready is None or ready(rect)):
                    return rect, shot
                seen.append((rect, header))
                time.sleep(0.02)
            print("the start-up card closed before it was seen painted (start %d, last seen %r)"
                  % (start + 1, seen[-1:]))
        raise AssertionError("the start-up card was not seen painted in %d starts (%r)" % (CARD_STARTS, seen[-1:]))

    def wait_for_main_window(self):
        rect, _ = self.card_picture()
        check(True, "start-up dialog %dx%d with its header strip" % rect[2:])
        main = x11.wait_until(lambda: self.window("Widget"), x11.PATIENCE, "the main window")
        elapsed = time.monotonic() - self.started
        check(not self.window("Dialog"), "the start-up dialog is gone when the main window shows")
        check(elapsed >= 1.5, "the main window comes after the dialog's two seconds (%.2f s)" % elapsed)
        # Let the first paint land.
        x11.wait_until(lambda: self.pixel(main, FRAME + 300, FRAME + 20) == TITLE_BAR, x11.PATIENCE,
                       "the title bar to be painted")
        return main

    def pixel(self, window, x, y):
        wx, wy, _, _ = self.display.geometry(window)
        return self.display.grab(wx + x, wy + y, 1, 1).at(wx + x, wy + y)

    def ended(self, timeout):
        """True once the program has ended, within timeout seconds."""
        try:
            self.process.wait(timeout=timeout)
            return True
        except subprocess.TimeoutExpired:
            return False

    def finish(self, timeout=60):
        try:
            output, _ = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            output, _ = self.process.communicate()
            raise AssertionError("the program did not end:\n" + output)
        finally:
            self.display.close()
        print(output)
        return self.process.returncode, output


def start_and_close(executable):
    with tempfile.TemporaryDirectory() as workdir:
        program = Program(executable, workdir)
        display = program.display
        main = program.wait_for_main_window()

        x, y, w, h = display.geometry(main)
        check((w, h) == (WIDTH, HEIGHT), "main window is %dx%d" % (w, h))
        sw, sh = display.screen_size()
        check((x, y) == (sw // 2 - w // 2, sh // 2 - h // 2),
              "main window centred on the %dx%d screen at (%d, %d)" % (sw, sh, x, y))

        shot = display.grab(x, y, w, h)
        fx, fy = x + FRAME, y + FRAME
        check(shot.at(fx + 300, fy + 20) == TITLE_BAR, "title bar is #004B6A")
        check(shot.at(fx, fy) != TITLE_BAR, "title bar has rounded top corners")
        check(shot.at(fx + 5, fy + 300) == PANEL, "content frame is #F2F2F2")
        # The control bar: white, right of the frame's 30 px margin, above the
        # 15 px bottom margin.
        check(shot.at(fx + 60, y + h - FRAME - 40) == WHITE, "control bar is white")
        # Icons: the window buttons draw white on the title bar, the control
        # buttons dark blue on the control bar.
        title_right = x + w - FRAME - 8 - 90
        white_in_buttons = shot.count(WHITE, title_right, fy + 5, 90, 30)
        check(white_in_buttons > 20, "window button icons visible (%d px)" % white_in_buttons)
        bar_top = y + h - FRAME - 15 - 140
        blue_in_bar = shot.count(TITLE_BAR, fx + 31, bar_top, w - 2 * FRAME - 62, 80)
        check(blue_in_bar > 500, "control bar icons visible (%d px)" % blue_in_bar)

        # Close with the title bar's close button.
        display.click(x + w - FRAME - 8 - 15, fy + 20)
        code, output = program.finish()
        check(code == 0, "exit code 0 after the close button")
        check("Write to config file." in output, "settings written at exit")
        check("Failed to load font!" not in output, "application font loaded")
        config = configparser.ConfigParser()
        config.read(os.path.join(workdir, "config.ini"))
        check(config.has_section("Setting"), "config.ini has the [Setting] section")
        exe_dir = os.path.dirname(os.path.realpath(executable))
        for key in ("output_raw_file_path", "input_raw_file_path_"):
            value = config.get("Setting", key, fallback=None)
            check(value is not None and os.path.realpath(value) == exe_dir,
                  "%s is the program's directory (%s)" % (key, value))


def frameless(executable):
    with tempfile.TemporaryDirectory() as workdir:
        program = Program(executable, workdir)
        display = program.display
        main = program.wait_for_main_window()
        x0, y0, w0, h0 = display.geometry(main)
        sw, sh = display.screen_size()

        # Move: drag an empty spot of the title bar.
        grip = (x0 + FRAME + 300, y0 + FRAME + 20)
        display.drag(grip, (grip[0] - 70, grip[1] + 45))
        x11.wait_until(lambda: display.geometry(main)[:2] == (x0 - 70, y0 + 45), x11.PATIENCE,
                       "the window to follow the drag")
        check(display.geometry(main) == (x0 - 70, y0 + 45, w0, h0), "moved by the drag")
        x1, y1 = x0 - 70, y0 + 45

        # Resize: drag the right edge band 50 px outward, then every region
        # of the 18 px band outward by 30 px across and 20 px up or down.
        edge = (x1 + w0 - 9, y1 + h0 // 2)
        display.drag(edge, (edge[0] + 50, edge[1] + 20))
        x11.wait_until(lambda: display.geometry(main)[2] == w0 + 50, x11.PATIENCE, "the right edge drag")
        check(display.geometry(main) == (x1, y1, w0 + 50, h0), "right edge drag widened by 50")

        regions = [  # name, press point from the window size, pointer delta, geometry change
            ("LeftEdge", lambda w, h: (9, h // 2), (-30, 0), (-30, 0, 30, 0)),
            ("RightEdge", lambda w, h: (w - 9, h // 2), (30, 0), (0, 0, 30, 0)),
            ("TopEdge", lambda w, h: (w // 2, 9), (0, -20), (0, -20, 0, 20)),
            ("BottomEdge", lambda w, h: (w // 2, h - 9), (0, 20), (0, 0, 0, 20)),
            ("TopLeftCorner", lambda w, h: (9, 9), (-30, -20), (-30, -20, 30, 20)),
            ("TopRightCorner", lambda w, h: (w - 9, 9), (30, -20), (0, -20, 30, 20)),
            ("BottomLeftCorner", lambda w, h: (9, h - 9), (-30, 20), (-30, 0, 30, 20)),
            ("BottomRightCorner", lambda w, h: (w - 9, h - 9), (30, 20), (0, 0, 30, 20)),
        ]
        for name, point, delta, change in regions:
            gx, gy, gw, gh = display.geometry(main)
            px, py = point(gw, gh)
            display.drag((gx + px, gy + py), (gx + px + delta[0], gy + py + delta[1]))
            expected = (gx + change[0], gy + change[1], gw + change[2], gh + change[3])
            x11.wait_until(lambda: display.geometry(main) == expected, x11.PATIENCE, name + " drag",
                           lambda: display.geometry(main))
            check(True, "%s drag: %r" % (name, expected))
        normal = display.geometry(main)

        # Maximise with the button.
        display.click(normal[0] + normal[2] - FRAME - 8 - 30 - 15, normal[1] + FRAME + 20)
        x11.wait_until(lambda: display.geometry(main) == (0, 0, sw, sh), x11.PATIENCE, "maximise")
        check(True, "maximised to the screen (%dx%d)" % (sw, sh))
        x11.wait_until(lambda: program.pixel(main, 0, 0) == TITLE_BAR, x11.PATIENCE,
                       "square title bar at the screen corner")
        check(program.pixel(main, 0, 0) == TITLE_BAR, "square title bar while maximised")

        # Restore with a double click on the title bar.
        display.double_click(sw // 2, 20)
        x11.wait_until(lambda: display.geometry(main) == normal, x11.PATIENCE, "restore")
        check(True, "restored to %r" % (normal,))
        x11.wait_until(lambda: program.pixel(main, FRAME + 300, FRAME + 20) == TITLE_BAR, x11.PATIENCE,
                       "repaint after restore")
        check(program.pixel(main, FRAME, FRAME) != TITLE_BAR, "rounded title bar again")

        display.click(normal[0] + normal[2] - FRAME - 8 - 15, normal[1] + FRAME + 20)
        code, _ = program.finish()
        check(code == 0, "exit code 0")


def main():
    executable, mode = sys.argv[1], sys.argv[2]
    from desktop import Desktop
    with tempfile.TemporaryDirectory() as workdir:
        desktop = Desktop(workdir, window_manager=False)
        try:
            desktop.start_compositor()
            {"start-and-close": start_and_close, "frameless": frameless}[mode](executable)
        finally:
            desktop.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
