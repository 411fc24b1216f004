"""Export as a user does it, in the real OrvaneView on an X server (run under
xvfb-run), through real clicks and keys:

  - File > Export video... opens the export dialog; Return starts the export with its defaults (the whole recording, MP4,
    30 fps); the file appears when it is complete and ffprobe reads it as
    H.264 at 1280 x 720 and 30 fps with one frame per 33,333 us; a decoded
    frame shows the events in the polarity colours where the recording has
    them; the same again with an AVI name typed in the dialog (Motion-JPEG);
  - Ctrl+S saves the frame on screen as a 1280 x 720 PNG.

Needs ffprobe and ffmpeg (scripts/install-deps.sh). Set E2E_SHOTS to a
folder to keep a screenshot of each step.
"""

import os
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png  # noqa: E402
import screen  # noqa: E402
import x11  # noqa: E402
from run_main_window import check  # noqa: E402
from run_new_user import SECONDS, Viewer, band_at, band_recording, steady_band  # noqa: E402

GREY = (0x70, 0x70, 0x70)
ON = (0xB4, 0xBC, 0xBF)   # red, green, blue
OFF = (0x33, 0x3D, 0x40)


def close_to(rgb, colour, tolerance=16):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, colour))


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                          "-show_entries", "stream=codec_name,width,height,r_frame_rate,nb_read_frames",
                          "-of", "default=noprint_wrappers=1", path],
                         capture_output=True, text=True, check=True).stdout
    return dict(line.split("=", 1) for line in out.split())


def decoded_frame(path, index):
    """Frame `index` of the video as rows of (r, g, b), decoded by ffmpeg."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", "select=eq(n\\,%d)" % index,
                          "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True, check=True).stdout
    check(len(raw) == 1280 * 720 * 3, "ffmpeg decodes frame %d of the video" % index)
    return lambda x, y: tuple(raw[(y * 1280 + x) * 3:(y * 1280 + x) * 3 + 3])


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(33)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", "%s is a PNG file" % path)
    return struct.unpack(">II", head[16:24])


def png_pixels(path):
    """(r, g, b) of the PNG's pixels."""
    try:
        return png.pixels(path)
    except ValueError as error:
        check(False, str(error))


def export_video(v, workdir, name, codec, label, type_name=False):
    """File > Export video..., the output name typed into the dialog's third
    field if `type_name`, Return: checks the saved video with ffprobe and
    ffmpeg."""
    # By the keys of the open File menu: the fifth entry.
    before = v.display.viewable_root_children()
    v.click(63, 21)
    v.display.wait_popup(before, "the File menu")
    for _ in range(5):
        screen.key(v.display, "Down")
    screen.key(v.display, "Return")
    dialog = x11.wait_until(lambda: v.window("Export video"), x11.PATIENCE, "the Export video dialog")
    v.display.wait_focus(dialog, "the Export video dialog to take the keys")
    output = os.path.join(workdir, name)
    if type_name:
        # The output field: the third row, in the middle of the dialog.
        x, y, w, h = v.display.geometry(dialog)
        v.display.click(x + w // 2, y + 100)
        time.sleep(0.2)
        screen.key(v.display, "a", ("Control_L",))
        screen.type_text(v.display, output)
    v.shot("export-dialog-" + label)
    check(True, "File > Export video... opens the dialog")

    started = time.monotonic()
    screen.key(v.display, "Return")
    v.shot("export-running-" + label)
    x11.wait_until(lambda: os.path.exists(output), 120, "the video %s to be saved" % name)
    elapsed = time.monotonic() - started
    v.shot("export-done-" + label)
    check(not [n for n in os.listdir(workdir) if n.startswith(".")],
          "no temporary file is left beside the video")
    facts = probe(output)
    frames = (SECONDS * 1000000 - 1000 + 1 + 33332) // 33333
    check(facts.get("codec_name") == codec, "%s holds %s (%s)" % (name, codec, facts))
    check(facts.get("width") == "1280" and facts.get("height") == "720", "the video is 1280 x 720 (%s)" % facts)
    check(facts.get("r_frame_rate") == "30/1", "the video runs at 30 fps")
    check(facts.get("nb_read_frames") == str(frames),
          "the video has %s frames (expected %d), rendered in %.1f s" % (facts.get("nb_read_frames"),
                                                                          frames, elapsed))
    # Frame 60 ends at 2 s: the band is at band_at(2 s) (3 px wide, rows 300-359).
    frame = decoded_frame(output, 60)
    bx = band_at(60 * 33333)
    band_pixel = frame(bx + 1, 330)
    check(close_to(band_pixel, ON) or close_to(band_pixel, OFF),
          "frame 60 shows the band in a polarity colour at x %d: %s" % (bx + 1, band_pixel))
    check(close_to(frame(bx + 1, 200), GREY) and close_to(frame(bx + 200, 330), GREY),
          "and grey around it: %s %s" % (frame(bx + 1, 200), frame(bx + 200, 330)))


def main():
    executable = sys.argv[1]
    shots = screen.shots_folder()
    with tempfile.TemporaryDirectory() as workdir:
        band = os.path.join(workdir, "band.raw")
        band_recording(band)
        v = Viewer(executable, workdir, shots)
        v.open_recording(band)
        v.wait_view("frames in the view")
        # The canvas is grey while the recording loads (behind the modal busy
        # indicator, which swallows clicks and keys): wait for the band, so
        # that the click below pauses a running playback.
        x11.wait_until(lambda: v.band_x() is not None, x11.PATIENCE, "the band to show (playing)")

        # Home: stop, back to the start, so that the export covers the whole
        # recording (from a later position it starts there).
        v.click(*v.bar(-15, 110))  # pause (and the window has the keys)
        # Stop shows what was drawn since the last frame handed to the view:
        # once the band stands still every drawn frame is shown, and Home
        # clears the view.
        x11.wait_until(lambda: steady_band(v), x11.PATIENCE, "the band to stand still (paused)")
        screen.key(v.display, "Home")
        x11.wait_until(lambda: not v.event_columns(), x11.PATIENCE, "Home to clear the view")

        # The defaults (the whole recording, MP4, 30 fps): Return exports.
        export_video(v, workdir, "band.mp4", "h264", "mp4")
        screen.key(v.display, "Escape")
        x11.wait_until(lambda: not v.window("Export video"), x11.PATIENCE, "the dialog to close")
        # The focus is nowhere once the dialog has closed, and a click on File
        # while the program notices opens a menu that closes at once: the
        # main window is given the keys first.
        v.activate()
        # AVI (Motion-JPEG): the output name typed over the default one.
        export_video(v, workdir, "band.avi", "mjpeg", "avi", type_name=True)

        # Close the dialog (Escape), then Ctrl+S on the paused viewer.
        screen.key(v.display, "Escape")
        x11.wait_until(lambda: not v.window("Export video"), x11.PATIENCE, "the dialog to close")
        v.activate()
        v.click(*v.bar(-15, 110))  # play
        x11.wait_until(lambda: v.band_x() is not None, x11.PATIENCE, "the band to show (playing)")
        v.click(*v.bar(-15, 110))  # pause
        x11.wait_until(lambda: steady_band(v), x11.PATIENCE, "the band to stand still (paused)")
        screen.key(v.display, "s", ("Control_L",))
        saving = x11.wait_until(lambda: v.window("Export frame"), x11.PATIENCE, "the Export frame dialog")
        v.display.wait_focus(saving, "the Export frame dialog to take the keys")
        v.shot("export-frame-dialog")
        shot_path = os.path.join(workdir, "shot.png")
        screen.key(v.display, "a", ("Control_L",))
        screen.type_text(v.display, shot_path)
        screen.key(v.display, "Return")
        # Written to a temporary file that takes the name once complete.
        x11.wait_until(lambda: os.path.exists(shot_path), x11.PATIENCE, "the frame to be saved")
        check(png_size(shot_path) == (1280, 720), "Ctrl+S saved the frame as a 1280 x 720 PNG")
        pixel = png_pixels(shot_path)
        found = [x for x in range(0, 1280, 1) if pixel(x, 330) in (ON, OFF)]
        check(found, "the saved frame shows the band in the polarity colours (x %s)" % found[:3])
        check(pixel(5, 5) == GREY, "and the grey background elsewhere")
        v.shot("after-export")

        # Close.
        x, y, w, h = v.display.geometry(v.main)
        right = next(i for i in range(x + w - 1, x, -1) if v.pixel(i - v.fx, 21) == 0x004B6A)
        v.display.click(right - 8 - 15, v.fy + 20)
        code, log = v.finish()
        check(code == 0, "exit code 0")
        check("Export video finished" in log, "the export is in the log")
    return 0


if __name__ == "__main__":
    sys.exit(main())
