"""Takes the README's picture of the viewer: the real OrvaneView, started on
an X server (run under xvfb-run, see scripts/screenshot.sh) with a recording
made by orvane-raw, grabbed while it plays.

  screenshot.py <OrvaneView> <orvane-raw> <out.png>
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import screen  # noqa: E402
import x11  # noqa: E402
from run_new_user import GREY  # noqa: E402
from run_player_keys import Player  # noqa: E402

PLAYING = 3.0  # seconds of playback before the picture


def events_shown(v):
    """Share of the image view's pixels (every fourth) that show events."""
    vx, vy, vw, vh = v.view
    s = screen.grab(v.display, vx, vy, vw, vh)
    pixels = [s.at(i, j) for j in range(vy, vy + vh, 4) for i in range(vx, vx + vw, 4)]
    return sum(1 for c in pixels if c != GREY) / len(pixels)


def main():
    viewer, raw_tool, out = (os.path.abspath(a) for a in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as workdir:
        recording = os.path.join(workdir, "demo.raw")
        subprocess.run([raw_tool, "generate", recording, "--seconds", "20", "--rate", "2000000"], check=True)
        v = Player(viewer, [recording], workdir, None)
        v.view = x11.wait_until(v.view_rect, x11.PATIENCE, "frames in the view")
        x11.wait_until(lambda: events_shown(v) > 0.01, x11.PATIENCE, "events in the view")
        # A few seconds into the recording: the position mark and the time
        # text away from zero, the event-rate strip counted.
        time.sleep(PLAYING)
        x, y, w, h = v.display.geometry(v.main)
        screen.grab(v.display, x, y, w, h).save_png(out)
        print("%s: %dx%d, %.0f %% of the view shows events" % (out, w, h, 100 * events_shown(v)))
        code, _ = v.quit()
        if code != 0:
            raise SystemExit("the viewer ended with %d" % code)
    return 0


if __name__ == "__main__":
    sys.exit(main())
