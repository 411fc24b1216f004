"""A camera recording that loses events, in the real OrvaneView on an X
server (run under xvfb-run), through real keys: the driver's recording queue
is bounded below one run of the demo camera (ORVANE_RECORDING_QUEUE_LIMIT),
so every run is left out of the file, as when the disk cannot keep up. Once
the recording is stopped, the window says how many events it lost (all that
the camera sent while it recorded).

Set E2E_SHOTS to a folder to keep a screenshot of each step.
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_new_user as nu  # noqa: E402
import run_player_keys as pk  # noqa: E402
import screen  # noqa: E402
import x11  # noqa: E402

check = nu.check


def main():
    executable = os.path.abspath(sys.argv[1])
    shots = screen.shots_folder()
    os.environ["ORVANE_RECORDING_QUEUE_LIMIT"] = "100"
    with tempfile.TemporaryDirectory() as workdir:
        v = pk.Player(executable, [], workdir, shots)

        # Device > Open Camera (Ctrl+Shift+O): the demo camera, first in the list.
        v.key("o", ("Control_L", "Shift_L"))
        cameras = x11.wait_until(lambda: v.window("CamerasList"), x11.PATIENCE, "the camera list")
        v.display.wait_focus(cameras, "the camera list to take the keys")
        v.shot("camera-list")
        x, y, w, h = v.display.geometry(cameras)
        v.display.click(x + w - 100, y + h - 60)  # its Open button
        x11.wait_until(lambda: not v.window("CamerasList"), x11.PATIENCE, "the camera list to close")
        v.wait_view("live frames")
        v.activate()

        # R records: the name is asked for, then the camera records.
        take = os.path.join(workdir, "lossy")
        v.key("r")
        saving = x11.wait_until(lambda: v.window("Save As"), x11.PATIENCE, "the Save As dialog")
        v.display.wait_focus(saving, "the Save As dialog to take the keys")
        screen.key(v.display, "a", ("Control_L",))
        screen.type_text(v.display, take)
        screen.key(v.display, "Return")
        x11.wait_until(lambda: not v.window("Save As"), x11.PATIENCE, "the Save As dialog to close")
        x11.eventually(lambda: os.path.exists(take + ".raw"), "the recording's file is created")
        v.activate()
        v.shot("recording")
        # The notice's blue box is some 4,800 of the pixels read; the demo
        # scene's bar, a few dozen.
        check(v.notice_pixels() < 1000, "no notice while recording")

        # R again stops; the notice tells what was lost.
        v.key("r")
        x11.wait_until(lambda: v.notice_pixels() > 2000, x11.PATIENCE, "the notice of the lost events")
        v.shot("lost-events")
        code, output = v.quit()
        check(code == 0, "Ctrl+Q ends with 0")
        said = re.findall(r"The recording lost ([\d,.\s]+) of ([\d,.\s]+) events \(they could not be written in time\): "
                          r"lossy\.raw", output)
        check(len(said) == 1, "the log says once how many events the recording lost (%r)" % said)
        lost, sent = (int(re.sub(r"\D", "", n)) for n in said[0])
        check(lost == sent and sent > 0, "every one of the %d events sent was lost (%d)" % (sent, lost))
        check("OrvaneDriver: recording to" in output and "events are dropped" in output,
              "the driver says it dropped events")
    return 0


if __name__ == "__main__":
    sys.exit(main())
