"""The viewer as a desktop player, in the real OrvaneView on an X server (run
under xvfb-run), through its command line and real keys:

  - --help and --version print and end with 0 without a window; an unknown
    option ends with 2;
  - a file that is not a recording, and one that does not exist, leave the
    program open and empty, say so in the log and show it in the window;
  - a recording named on the command line plays after the start-up card;
    Space pauses, Shift+Right and Right step on, Home stops (the view is
    cleared), Space plays again from the start, Ctrl+Q quits with 0.

Set E2E_SHOTS to a folder to keep a screenshot of each step.
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_new_user as nu  # noqa: E402
import screen  # noqa: E402
import x11  # noqa: E402

check = nu.check
FRAME_PX = nu.BAND_SPEED * 0.033333  # canvas pixels the band moves in one frame period


def run_quick(display, executable, args):
    """Runs a command line that must end by itself, with no window."""
    process = subprocess.Popen([executable] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    out, err = process.communicate(timeout=20)
    check(not display.viewable_windows("Widget"), "%s: no main window" % " ".join(args))
    return process.returncode, out, err


class Player(nu.Viewer):
    """The viewer started with arguments, for a working folder."""

    def __init__(self, executable, args, workdir, shots):
        self.process = subprocess.Popen([executable] + args, cwd=workdir, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        self.display = x11.Display()
        self.shots = shots
        self.step = 0
        self.main = x11.wait_until(lambda: self.window("Widget"), x11.PATIENCE, "the main window")
        x11.wait_until(lambda: self.find_frame(), x11.PATIENCE, "the title bar to be painted")
        self.activate()

    def key(self, name, modifiers=()):
        screen.key(self.display, name, modifiers)
        time.sleep(0.15)

    def notice_pixels(self):
        """Pixels of the notice's blue box over the top of the image view."""
        x, y, w, h = self.display.geometry(self.main)
        s = screen.grab(self.display, x, self.fy + 60, w, 120)
        count = 0
        for j in range(self.fy + 60, self.fy + 180, 2):
            for i in range(x, x + w, 2):
                c = s.at(i, j)
                r, g, b = c >> 16, (c >> 8) & 0xFF, c & 0xFF
                if r < 30 and 55 <= g <= 95 and 80 <= b <= 125:
                    count += 1
        return count

    def quit(self):
        self.key("q", ("Control_L",))
        return self.finish()


steady_band = nu.steady_band
band_settles = nu.band_settles


def main():
    executable = os.path.abspath(sys.argv[1])
    shots = screen.shots_folder()

    # 1. Printing options end at once, without a window.
    display = x11.Display()
    code, out, err = run_quick(display, executable, ["--help"])
    check(code == 0 and "Usage:" in out and "--version" in out and "[FILE]" in out,
          "--help prints the usage and ends with 0 (%d)" % code)
    check("Exit codes:" in out, "--help names the exit codes")
    code, out, err = run_quick(display, executable, ["--version"])
    check(code == 0 and out.startswith("OrvaneView ") and out.strip().split(" ")[1].count(".") == 2,
          "--version prints %r and ends with 0" % out.strip())
    code, out, err = run_quick(display, executable, ["--no-such-option"])
    check(code == 2 and "Unknown option" in err, "an unknown option ends with 2 (%d)" % code)
    display.close()

    with tempfile.TemporaryDirectory() as workdir:
        band = os.path.join(workdir, "band.raw")
        nu.band_recording(band)
        notes = os.path.join(workdir, "notes.txt")
        with open(notes, "w") as f:
            f.write("not events\n")

        # 2. Bad files: the program stays open and empty and says so.
        for bad, why in ((notes, "not a recording"), (os.path.join(workdir, "gone.raw"), "missing")):
            v = Player(executable, [bad], workdir, shots)
            x11.wait_until(lambda: v.notice_pixels() > 200, x11.PATIENCE, "the notice of the %s file" % why)
            v.shot("bad-file-" + why.replace(" ", "-"))
            check(v.view_rect() is None, "%s file: no frame is shown" % why)
            code, output = v.quit()
            check(code == 0, "%s file: Ctrl+Q ends with 0" % why)
            check("not raw file." in output, "%s file: the log says not raw file." % why)

        # 3. A good file plays; keys drive it.
        v = Player(executable, [band], workdir, shots)
        v.wait_view("frames in the view")
        x11.wait_until(lambda: (v.band_x() or 0) > nu.BAND_LEFT + 60, x11.PATIENCE, "the band to move (playing)")
        check(v.notice_pixels() < 50, "a good file shows no notice")
        v.shot("playing")

        v.key("space")
        paused = x11.wait_until(lambda: steady_band(v), x11.PATIENCE, "the band to stand still (paused)")
        check(paused is not None, "Space pauses (band stays at %.0f)" % paused)
        v.shot("paused")

        v.key("Right", ("Shift_L",))
        second = band_settles(v, paused + nu.BAND_SPEED, 20)
        check(second is not None and abs((second - paused) - nu.BAND_SPEED) < 20,
              "Shift+Right moves one second on (band %.0f -> %s)" % (paused, second))
        for _ in range(10):
            v.key("Right")
        stepped = band_settles(v, second + 10 * FRAME_PX, 12)
        check(stepped is not None and abs((stepped - second) - 10 * FRAME_PX) < 12,
              "10 x Right step ten frames (band %.0f -> %s)" % (second, stepped))
        check(steady_band(v) == stepped, "stepping leaves playback paused")
        v.shot("stepped")

        v.key("Home")
        x11.eventually(lambda: not v.event_columns(), "Home stops: the view is cleared")
        v.shot("stopped")
        v.key("Right")
        first = band_settles(v, nu.band_at(0), 12)
        check(first is not None and abs(first - nu.band_at(0)) < 12,
              "after Home a step shows the first frame (band %s)" % first)

        v.key("space")
        x11.eventually(lambda: (v.band_x() or 0) > first + 60,
                       lambda: "Space plays again (band %.0f -> %s)" % (first, v.band_x()))
        v.shot("playing-again")

        code, output = v.quit()
        check(code == 0, "Ctrl+Q ends with 0")
        check("not raw file." not in output, "the good file opened without complaint")
    return 0


if __name__ == "__main__":
    sys.exit(main())
