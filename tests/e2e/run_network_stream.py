"""A network stream in the real OrvaneView on an X server (run under
xvfb-run), opened with real keys:

  - orvane-raw serve plays an AEDAT 4 recording of a 346 x 260 sensor (the
    events run along its edges) in a loop on the loopback address;
  - Ctrl+Shift+N opens "Open Network Stream", "127.0.0.1:PORT" is typed and
    Return opens it: the view shows the stream at its own aspect, with its
    events on screen;
  - the server is killed: the window shows a notice;
  - Ctrl+Q ends the viewer with 0, and config.ini keeps the stream in its
    own key.

Set E2E_SHOTS to a folder to keep a screenshot of each step.
"""

import os
import signal
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_new_user as nu  # noqa: E402
import x11  # noqa: E402
from run_formats import HEIGHT, WIDTH, edge_aedat4, is_event_colour  # noqa: E402
from run_player_keys import Player  # noqa: E402

check = nu.check


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def event_pixels(v, rect):
    """Pixels of the event colours in the view."""
    x, y, w, h = rect
    s = nu.screen.grab(v.display, x, y, w, h)
    count = 0
    for j in range(y, y + h, 2):
        for i in range(x, x + w, 2):
            if is_event_colour(s.at(i, j)):
                count += 1
    return count


def main():
    executable = os.path.abspath(sys.argv[1])
    tool = os.path.abspath(sys.argv[2])
    shots = nu.screen.shots_folder()
    with tempfile.TemporaryDirectory() as workdir:
        aedat = edge_aedat4(tool, workdir, 2)

        port = free_port()
        log = open(os.path.join(workdir, "serve.txt"), "w+")
        server = subprocess.Popen([tool, "serve", aedat, "--port", str(port), "--loop"], stderr=log)
        try:
            x11.wait_until(lambda: "serving" in open(log.name).read(), x11.PATIENCE, "the server to listen")

            v = Player(executable, [], workdir, shots)
            # 1. Ctrl+Shift+N, the address typed into the dialog, Return.
            v.key("n", ("Control_L", "Shift_L"))
            dialog = x11.wait_until(lambda: v.window("Open Network Stream"), x11.PATIENCE,
                                    "the Open Network Stream dialog")
            v.display.wait_focus(dialog, "the dialog to take the keys")
            nu.screen.type_text(v.display, "127.0.0.1:%d" % port)
            nu.screen.key(v.display, "Return")
            x11.wait_until(lambda: not v.window("Open Network Stream"), x11.PATIENCE, "the dialog to close")
            x11.wait_until(lambda: "connected" in open(log.name).read(), x11.PATIENCE,
                           "the server to see the viewer connect")

            rect = v.wait_view("the stream in the view")
            x, y, w, h = rect
            check(abs(w / h - WIDTH / HEIGHT) < 0.04,
                  "the view shows %d x %d, the stream's aspect of %d x %d" % (w, h, WIDTH, HEIGHT))
            x11.eventually(lambda: event_pixels(v, (x - 4, y - 4, w + 8, h + 8)) > 200,
                           "the stream's events are drawn")
            v.shot("stream")

            # 2. The server goes away: a notice in the window.
            server.send_signal(signal.SIGKILL)
            server.wait(timeout=30)
            x11.eventually(lambda: v.notice_pixels() > 100, "a notice says the stream was lost")
            v.shot("stream-lost")

            v.activate()  # the closed dialog left the keyboard nowhere
            code, output = v.quit()
            check(code == 0, "Ctrl+Q ends with 0")
            check("ended" in output and "retrying in 1 s" in output, "the log tells the loss and the retry")
            config = open(os.path.join(workdir, "config.ini")).read()
            check("recent_network_streams=127.0.0.1:%d" % port in config,
                  "config.ini keeps the stream under its own key")
            check("recent_recordings" not in config, "the recent recordings' key is left alone")
        finally:
            if server.poll() is None:
                server.kill()
                server.wait()
            log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
