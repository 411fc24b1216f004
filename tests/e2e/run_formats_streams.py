"""An AEDAT 4 recording with two event streams, in the real OrvaneView on an
X server (run under xvfb-run), driven with real clicks and keys:

  - opened through File > Open Recording, it shows its first event stream
    (stream 1: events along the top edge of the image);
  - File > Recording information (Ctrl+I) lists the event streams once it
    has read the file; Alt+E goes to the list and Down chooses stream 2,
    which the viewer opens instead: its events run down the left edge, and
    the top edge shows none.

The file is written by write_aedat4_streams (the tests' AEDAT 4 builder).
Set E2E_SHOTS to a folder to keep a screenshot of each step.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_new_user as nu  # noqa: E402
import x11  # noqa: E402
from run_player_keys import Player  # noqa: E402

check = nu.check

EVENTS = (0xB4BCBF, 0x333D40)  # on and off events on screen
WHITE = 0xFFFFFF               # the dialog's text field


def event_colour(c):
    return any(all(abs(((c >> k) & 0xFF) - ((e >> k) & 0xFF)) < 24 for k in (0, 8, 16)) for e in EVENTS)


def edges_shown(v, rect):
    """Shares of the image's top edge and left edge that show events."""
    x, y, w, h = rect
    s = nu.screen.grab(v.display, x - 4, y - 4, w + 8, h + 8)
    top = sum(1 for i in range(x + 8, x + w - 4) if any(event_colour(s.at(i, j)) for j in range(y - 4, y + 4)))
    left = sum(1 for j in range(y + 8, y + h - 4) if any(event_colour(s.at(i, j)) for i in range(x - 4, x + 4)))
    return round(top / (w - 12), 2), round(left / (h - 12), 2)


def stream_list_shown(v, dialog):
    """Whether the dialog shows the row of its stream list: the text field
    then ends well above the buttons at the bottom (about 50 px from the
    dialog's bottom edge without the row, 80 with it)."""
    x, y, w, h = v.display.geometry(dialog)
    s = nu.screen.grab(v.display, x, y, w, h)
    column = x + 30
    bottom = next((j for j in range(y + h - 1, y, -1) if s.at(column, j) == WHITE), None)
    return bottom is not None and y + h - bottom > 64


def main():
    executable = os.path.abspath(sys.argv[1])
    writer = os.path.abspath(sys.argv[2])
    shots = nu.screen.shots_folder()
    with tempfile.TemporaryDirectory() as workdir:
        path = os.path.join(workdir, "streams.aedat4")
        done = subprocess.run([writer, path, str(nu.SECONDS)], capture_output=True, text=True, timeout=120)
        check(done.returncode == 0, "the two-stream AEDAT 4 file is written (%s)" % done.stderr.strip())

        v = Player(executable, [], workdir, shots)
        # 1. File > Open Recording: the first event stream.
        v.open_recording(path)
        rect = v.wait_view("the AEDAT 4 recording in the view")
        v.shot("stream-1")
        top, left = x11.settle(lambda: edges_shown(v, rect), lambda e: e[0] > 0.9)
        check(top > 0.9 and left < 0.1,
              "stream 1 is shown: events along the top edge (%.0f%%), none down the left (%.0f%%)"
              % (100 * top, 100 * left))

        # 2. Recording information lists the streams; the keyboard chooses stream 2.
        v.activate()
        v.key("i", ("Control_L",))
        dialog = x11.wait_until(lambda: v.window("Recording information"), x11.PATIENCE,
                                "the Recording information dialog")
        v.display.wait_focus(dialog, "the dialog to take the keys")
        x11.wait_until(lambda: stream_list_shown(v, dialog), x11.PATIENCE, "the list of event streams")
        v.shot("streams-listed")
        v.key("e", ("Alt_L",))
        v.key("Down")
        top, left = x11.settle(lambda: edges_shown(v, rect), lambda e: e[1] > 0.9)
        v.shot("stream-2")
        check(left > 0.9 and top < 0.1,
              "stream 2 is shown: events down the left edge (%.0f%%), none along the top (%.0f%%)"
              % (100 * left, 100 * top))

        # The dialog closes with Escape once it has the keys again.
        dx, dy, dw, dh = v.display.geometry(dialog)
        v.display.click(dx + dw // 2, dy + 40)
        v.display.wait_focus(dialog, "the dialog to take the keys again")
        v.key("Escape")
        x11.wait_until(lambda: not v.window("Recording information"), x11.PATIENCE, "the dialog to close")

        v.activate()
        code, output = v.quit()
        check(code == 0, "Ctrl+Q ends with 0")
        check("Cannot open" not in output, "both streams opened without complaint")
    return 0


if __name__ == "__main__":
    sys.exit(main())
