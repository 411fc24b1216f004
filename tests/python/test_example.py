"""The example script runs on a recording and saves its frame."""

import os
import subprocess
import sys

import numpy as np

import orvane

EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "python", "examples", "read_window.py")


def test_example_saves_the_frame_of_a_window(recordings, tmp_path):
    out = tmp_path / "frame.png"
    run = subprocess.run([sys.executable, EXAMPLE, recordings["dat"], str(out)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    with orvane.open(recordings["dat"]) as rec:
        middle = (rec.start_us + rec.end_us) // 2
        window = rec.read(middle, middle + 33_333)
        kept = orvane.filters.background_activity(window, rec.width, rec.height)
        total = rec.event_count
    assert f"{len(window)} events in [{middle}, {middle + 33_333}) us" in run.stdout
    assert f"{len(kept)} of them pass the background-activity filter" in run.stdout
    assert f"{total} events read in chunks" in run.stdout
    data = out.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    width, height = np.frombuffer(data[16:24], dtype=">u4")
    assert (width, height) == (320, 240)
