"""End-to-end runs of the real OrvaneView under a window manager (openbox),
with and without a compositor (picom). Run under xvfb-run.

  run_desktop.py <OrvaneView> plain
      openbox alone, no compositor: the start-up card, the main window, the
      File menu and the camera list are plain rectangles without a black
      band or black corners; the title-bar buttons show no focus frame;
      maximising through the window manager (wmctrl) squares the window and
      the maximise button's next click restores it.
  run_desktop.py <OrvaneView> composited
      openbox with picom, shadows on and the usual exclusion of windows that
      declare their frame extents: the window keeps its own shadow band,
      declares it, and gets no square shadow from the compositor; stopping
      and starting the compositor takes the band away and back around the
      same visible frame; maximising through the window manager drops the
      band and the rounded corners, restoring brings them back.

The root window is painted grey, so black pixels can only come from a
window's transparent band or corners shown without a compositor. When black
pixels are found, a picture of the screen is saved (into $ORVANE_E2E_SHOTS,
or the temporary directory) and named in the output.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen  # noqa: E402
import x11  # noqa: E402
from desktop import GREY, Desktop  # noqa: E402
from run_main_window import TITLE_BAR, Program, check  # noqa: E402

BLACK = 0x000000
BAND = 19  # window edge to the visible frame while there is a shadow band


eventually = x11.eventually


def wmctrl(window, action):
    subprocess.run(["wmctrl", "-i", "-r", hex(window), "-b",
                    action + ",maximized_vert,maximized_horz"], check=True)


def frame_extents(window):
    out = subprocess.run(["xprop", "-id", hex(window), "_GTK_FRAME_EXTENTS"],
                         capture_output=True, text=True).stdout
    if "=" not in out:
        return None
    return tuple(int(v) for v in out.split("=", 1)[1].split(","))


def black_in_ring(display, rect, width, shot=None, report=True):
    """Black pixels in the `width`-pixel ring just inside rect, on the screen
    or in a grab of it."""
    x, y, w, h = rect
    shot = shot or screen.grab(display, x, y, w, h)
    def ring(j):
        if j < y + width or j >= y + h - width:
            return range(x, x + w)
        return list(range(x, x + width)) + list(range(x + w - width, x + w))

    found = [(i - x, j - y) for j in range(y, y + h) for i in ring(j) if shot.at(i, j) == BLACK]
    if found and report:
        # A picture of the screen to look at, beside the test's output.
        sw, sh = display.screen_size()
        path = os.path.join(os.environ.get("ORVANE_E2E_SHOTS", tempfile.gettempdir()),
                            "run_desktop-black-%d.png" % int(time.time() * 1000))
        screen.grab(display, 0, 0, sw, sh).save_png(path)
        print("screen saved to", path)
        print("%d black pixels in the ring of %r, the first at %r" % (len(found), rect, found[:5]))
    return len(found)


def check_no_black(display, rect, width, message):
    """Checks that the ring just inside rect has no black pixel once the
    window's paint has landed: a window not drawn yet (a slow first paint, a
    repaint after a resize) can show black for a while, a transparent band or
    corner without a compositor shows it for good."""
    deadline = time.monotonic() + x11.PATIENCE
    while black_in_ring(display, rect, width, report=False) and time.monotonic() < deadline:
        time.sleep(0.1)
    check(black_in_ring(display, rect, width) == 0, message)


def settled(display, window):
    """The window's geometry once it has stopped moving (the program centres
    it once the window manager has placed it)."""
    return x11.settle(lambda: display.geometry(window), still=0.5)


def plain(executable):
    with tempfile.TemporaryDirectory() as workdir:
        desktop = Desktop(workdir, window_manager=True)
        try:
            program = Program(executable, workdir)
            display = program.display
            # The card lives two seconds: read once, as soon as it is painted
            # at the size it has without a band.
            rect, shot = program.card_picture(lambda rect: rect[2:] == (500, 360))
            check(rect[2:] == (500, 360), "a start-up card without a band %r" % (rect,))
            check(black_in_ring(display, rect, 12, shot) == 0,
                  "start-up card %r: no black band or corners" % (rect,))

            main = x11.wait_until(lambda: program.window("Widget"), x11.PATIENCE, "the main window")
            x11.wait_until(lambda: program.pixel(main, 300, 20) == TITLE_BAR, x11.PATIENCE,
                           "the title bar at the window's top edge")
            x, y, w, h = settled(display, main)
            check((w, h) == (900, 733), "main window %dx%d, the frame fills it" % (w, h))
            check_no_black(display, (x, y, w, h), BAND, "main window: no black band or corners")
            check(program.pixel(main, 0, 0) == TITLE_BAR and
                  program.pixel(main, w - 1, 0) == TITLE_BAR, "square title bar corners")
            eventually(lambda: frame_extents(main) == (0, 0, 0, 0), "frame extents 0 without a band")

            # No focus frame on the title bar's buttons: the rows above and
            # below the menu buttons' texts, where the dotted focus frame
            # around File would run (rows 3 and 35), hold only the title
            # bar's colour.
            shot = display.grab(x, y, 300, 40)
            others = [(i, j) for j in (2, 3, 4, 5, 34, 35, 36, 37) for i in range(x + 40, x + 300)
                      if shot.at(i, y + j) != TITLE_BAR]
            check(not others, "no focus frame in the title bar (%d odd pixels)" % len(others))

            # The File menu: opaque square corners.
            before = display.viewable_root_children()
            display.click(x + 70, y + 20)
            menu = display.wait_popup(before, "the File menu")
            mrect = display.geometry(menu)
            check_no_black(display, mrect, 6, "File menu %r: no black corners" % (mrect,))
            display.click(x + 600, y + 20)  # closes the menu
            x11.wait_until(lambda: menu not in display.viewable_root_children(), x11.PATIENCE,
                           "the menu to close")

            # The camera list, by Device > Open Camera.
            before = display.viewable_root_children()
            display.click(x + 130, y + 20)
            device = display.wait_popup(before, "the Device menu")
            dx, dy, _, _ = display.geometry(device)
            display.click(dx + 30, dy + 15)
            cameras = x11.wait_until(lambda: program.window("CamerasList"), x11.PATIENCE,
                                     "the camera list")
            crect = settled(display, cameras)
            check(crect[2] < 530, "camera list %r without a band" % (crect,))
            check_no_black(display, crect, 12, "camera list: no black band or corners")
            cx, cy, cw, ch = crect
            display.click(cx + cw - 25, cy + 25)  # its title bar's close button
            x11.wait_until(lambda: not program.window("CamerasList"), x11.PATIENCE, "the list to close")

            # Moved by its title bar and resized by its corner, through the
            # window manager: the window hands it the drag once the pointer
            # has gone the drag distance (10 pixels), and the window manager
            # follows the pointer from there, so the window goes along with
            # the pointer's way, less at most that first stretch.
            display.drag((x + 400, y + 20), (x + 500, y + 80))

            def moved():
                gx, gy, gw, gh = display.geometry(main)
                return 80 <= gx - x <= 100 and 45 <= gy - y <= 60 and (gw, gh) == (w, h)

            x11.wait_until(moved, x11.PATIENCE, "the window moved by its title bar from %r" % ((x, y),),
                           lambda: display.geometry(main))
            x, y, _, _ = display.geometry(main)
            display.drag((x + w - 4, y + h - 4), (x + w + 46, y + h + 36))

            def resized():
                gx, gy, gw, gh = display.geometry(main)
                return (gx, gy) == (x, y) and 30 <= gw - w <= 52 and 20 <= gh - h <= 42

            x11.wait_until(resized, x11.PATIENCE, "the window resized by its corner from %r" % ((w, h),),
                           lambda: display.geometry(main))
            check(True, "moved and resized with the pointer, by the window manager")

            # Maximise through the window manager, restore with the button.
            normal = display.geometry(main)
            sw, sh = display.screen_size()
            wmctrl(main, "add")
            x11.wait_until(lambda: display.geometry(main) == (0, 0, sw, sh), x11.PATIENCE,
                           "the window manager's maximise", lambda: display.geometry(main))
            check_no_black(display, (0, 0, sw, sh), BAND,
                           "maximised by the window manager: no black band or corners")
            display.click(sw - 8 - 30 - 15, 20)
            x11.wait_until(lambda: display.geometry(main) == normal, x11.PATIENCE,
                           "the maximise button to restore", lambda: display.geometry(main))
            check(True, "the maximise button restored %r" % (normal,))
            # And its own toggle goes on working.
            display.click(normal[0] + normal[2] - 8 - 30 - 15, normal[1] + 20)
            x11.wait_until(lambda: display.geometry(main) == (0, 0, sw, sh), x11.PATIENCE,
                           "the button's maximise")
            display.double_click(sw // 2, 20)
            x11.wait_until(lambda: display.geometry(main) == normal, x11.PATIENCE, "the double-click restore")
            check(True, "button maximise and double-click restore")

            display.click(normal[0] + normal[2] - 8 - 15, normal[1] + 20)
            code, _ = program.finish()
            check(code == 0, "exit code 0")
        finally:
            desktop.close()


def composited(executable):
    with tempfile.TemporaryDirectory() as workdir:
        desktop = Desktop(workdir, window_manager=True)
        try:
            desktop.start_compositor()
            program = Program(executable, workdir)
            display = program.display
            main = program.wait_for_main_window()
            x, y, w, h = settled(display, main)
            check((w, h) == (900, 733), "main window %dx%d with its shadow band" % (w, h))
            # The compositor has drawn the window once its own shadow shows
            # in the band (neither the desktop's grey nor black): from then on
            # a shadow of the compositor's would show too.
            x11.wait_until(lambda: program.pixel(main, 5, h // 2) not in (GREY, BLACK), x11.PATIENCE,
                           "the window's shadow band to be drawn", lambda: "#%06x" % program.pixel(main, 5, h // 2))
            check_no_black(display, (x, y, w, h), BAND, "no black band")
            # No compositor shadow outside the window: the grey desktop right
            # up to the window's left and top edges, where picom's shadow
            # (offset -7, radius 7) would fall.
            shot = screen.grab(display, x - 12, y - 12, w + 24, h + 24)
            outside = [shot.at(x - 3, y + h // 2), shot.at(x + w // 2, y - 3),
                       shot.at(x - 3, y - 3)]
            check(all(p == GREY for p in outside),
                  "no compositor shadow around the window (%s)"
                  % ", ".join("#%06x" % p for p in outside))
            check(frame_extents(main) == (BAND,) * 4, "frame extents %r" % (frame_extents(main),))
            inside = shot.at(x + 5, y + h // 2)
            check(inside != GREY and inside != BLACK,
                  "the window's own shadow in its band (#%06x)" % inside)

            # The compositor stops: the band goes, the frame stays in place.
            desktop.stop_compositor()
            frame = (x + BAND, y + BAND, w - 2 * BAND, h - 2 * BAND)
            x11.wait_until(lambda: display.geometry(main) == frame, x11.PATIENCE,
                           "the band to go", lambda: display.geometry(main))
            check_no_black(display, frame, BAND, "compositor stopped: plain window %r, no black band" % (frame,))
            eventually(lambda: frame_extents(main) == (0, 0, 0, 0), "frame extents 0")

            # And starts again: the band comes back around the same frame.
            desktop.start_compositor()
            x11.wait_until(lambda: display.geometry(main) == (x, y, w, h), x11.PATIENCE,
                           "the band to come back", lambda: display.geometry(main))
            eventually(lambda: frame_extents(main) == (BAND,) * 4, "frame extents back")

            # Maximise through the window manager: no band, square corners.
            sw, sh = display.screen_size()
            wmctrl(main, "add")
            x11.wait_until(lambda: display.geometry(main) == (0, 0, sw, sh), x11.PATIENCE,
                           "the window manager's maximise", lambda: display.geometry(main))
            x11.wait_until(lambda: program.pixel(main, 0, 0) == TITLE_BAR, x11.PATIENCE,
                           "the title bar at the screen corner", lambda: program.pixel(main, 0, 0))
            eventually(lambda: program.pixel(main, sw - 1, 0) == TITLE_BAR, "square title bar corners")
            eventually(lambda: frame_extents(main) == (0, 0, 0, 0), "frame extents 0 while maximised")
            wmctrl(main, "remove")
            x11.wait_until(lambda: display.geometry(main) == (x, y, w, h), x11.PATIENCE,
                           "the window manager's restore", lambda: display.geometry(main))
            x11.wait_until(lambda: program.pixel(main, BAND + 300, BAND + 20) == TITLE_BAR, x11.PATIENCE,
                           "the title bar inside the band again")
            eventually(lambda: program.pixel(main, BAND, BAND) != TITLE_BAR, "rounded title bar again")
            x11.wait_until(lambda: frame_extents(main) == (BAND,) * 4, x11.PATIENCE, "frame extents after the restore",
                           lambda: frame_extents(main))
            check(True, "frame extents after the restore")

            display.click(x + w - BAND - 8 - 15, y + BAND + 20)
            code, _ = program.finish()
            check(code == 0, "exit code 0")
        finally:
            desktop.close()


def main():
    executable, mode = sys.argv[1], sys.argv[2]
    for tool in ("openbox", "picom", "wmctrl", "xprop", "xsetroot"):
        if not shutil.which(tool):
            raise SystemExit(tool + " missing (scripts/install-deps.sh)")
    {"plain": plain, "composited": composited}[mode](executable)
    return 0


if __name__ == "__main__":
    sys.exit(main())
