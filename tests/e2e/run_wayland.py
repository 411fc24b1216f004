"""The viewer on a Wayland compositor, a headless Weston: started with a
recording on the command line, it shows the recording's frames (a grab of
the screen shows its events in the window), and asked to end as a session
ends it (SIGTERM), it closes its window and exits with status 0.

Usage: run_wayland.py OrvaneView. Set E2E_SHOTS to a folder to keep the
last screen grab.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png  # noqa: E402
from run_new_user import write_evt2  # noqa: E402

DEADLINE = 120           # seconds for anything to happen, on a slow machine
TITLE_BAR = (0x00, 0x4B, 0x6A)
ON = (0xB4, 0xBC, 0xBF)  # an ON event's pixel in the view
SOCKET = "orvane-e2e"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def recording(path):
    """Two seconds of sparse events, then a solid 60 x 60 block of ON events
    in each of the last 20 ms: the slice the view keeps at the end shows
    the block."""
    events = [(ms * 1000, 100 + ms % 200, 100, 1) for ms in range(2000)]
    for ms in range(1980, 2000):
        events += [(ms * 1000 + 1, x, y, 1) for y in range(330, 390) for x in range(610, 670)]
    events.sort(key=lambda e: e[0])
    write_evt2(path, events)


def wait_for(what, condition):
    deadline = time.monotonic() + DEADLINE
    while not condition():
        if time.monotonic() > deadline:
            fail("timed out waiting for " + what)
        time.sleep(0.2)


def grab(shooter, env, folder):
    """A PNG of the whole output, taken by the compositor."""
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    subprocess.run([shooter], cwd=folder, env=env, timeout=DEADLINE, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shots = [n for n in os.listdir(folder) if n.endswith(".png")]
    return os.path.join(folder, shots[0]) if shots else None


def shows_recording(path):
    """Whether the window is on screen with the recording's block drawn:
    title-bar pixels, and many ON pixels below them."""
    width, _, rows = png.decode(path)

    def count(row, colour):
        return sum(1 for x in range(width) if row[x * 3:x * 3 + 3] == bytes(colour))

    title = [y for y, row in enumerate(rows) if count(row, TITLE_BAR) > 200]
    if not title:
        return False
    return sum(count(row, ON) for row in rows[title[0]:]) >= 200


def main():
    executable = sys.argv[1]
    weston, shooter = shutil.which("weston"), shutil.which("weston-screenshooter")
    if not weston or not shooter:
        fail("weston and weston-screenshooter are needed (scripts/install-deps.sh)")
    with tempfile.TemporaryDirectory() as work:
        runtime = os.path.join(work, "runtime")
        shots = os.path.join(work, "shots")
        os.mkdir(runtime, 0o700)
        os.mkdir(shots)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=SOCKET)
        env.pop("DISPLAY", None)
        # --debug lets the screenshooter client grab the output.
        log = open(os.path.join(work, "weston.log"), "w")
        compositor = subprocess.Popen(
            [weston, "--backend=headless-backend.so", "--use-pixman", "--socket=" + SOCKET,
             "--width=1600", "--height=1000", "--idle-time=0", "--debug"],
            env=env, stdout=log, stderr=subprocess.STDOUT)
        viewer = None
        try:
            wait_for("the compositor's socket",
                     lambda: compositor.poll() is None and os.path.exists(os.path.join(runtime, SOCKET))
                     or compositor.poll() is not None)
            if compositor.poll() is not None:
                fail("weston ended at start: " + open(os.path.join(work, "weston.log")).read()[-2000:])
            path = os.path.join(work, "block.raw")
            recording(path)
            viewer = subprocess.Popen([executable, path], cwd=work,
                                      env=dict(env, QT_QPA_PLATFORM="wayland"))
            last = [None]

            def shown():
                if viewer.poll() is not None:
                    fail("the viewer ended with status %d" % viewer.returncode)
                last[0] = grab(shooter, env, shots)
                return last[0] is not None and shows_recording(last[0])

            wait_for("the recording's frames on screen", shown)
            keep = os.environ.get("E2E_SHOTS")
            if keep:
                os.makedirs(keep, exist_ok=True)
                shutil.copy(last[0], os.path.join(keep, "wayland.png"))
            print("the window shows the recording's events")

            viewer.send_signal(signal.SIGTERM)
            try:
                status = viewer.wait(timeout=DEADLINE)
            except subprocess.TimeoutExpired:
                fail("the viewer did not end after SIGTERM")
            if status != 0:
                fail("the viewer ended with status %d after SIGTERM" % status)
            if not os.path.exists(os.path.join(work, "config.ini")):
                fail("the viewer ended without writing its settings")
            print("ended with status 0")
        finally:
            if viewer is not None and viewer.poll() is None:
                viewer.kill()
            compositor.terminate()
            compositor.wait(timeout=DEADLINE)
            log.close()


if __name__ == "__main__":
    main()
