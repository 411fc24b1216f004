"""Every format reads into the same records as the C++ readers give."""

import os
import re
import subprocess

import numpy as np
import pytest

import orvane
from conftest import HEIGHT, WIDTH, WRITTEN_FORMATS, cpp_events, generated

FORMAT_NAMES = {
    "evt3": "raw EVT",
    "aedat4": "AEDAT 4",
    "dat": "DAT",
    "hdf5": "HDF5",
    "npy": "NumPy",
    "csv": "CSV",
}


@pytest.mark.parametrize("fmt", sorted(WRITTEN_FORMATS))
def test_read_equals_the_cpp_reader_and_the_written_events(fmt, recordings, events, tmp_path):
    path = recordings[fmt]
    with orvane.open(path) as rec:
        got = rec.read()
        assert rec.format == FORMAT_NAMES[fmt]
        assert rec.event_count == len(events)
        assert (rec.start_us, rec.end_us) == (events["t"][0], events["t"][-1])
    assert got.dtype == orvane.EVENT_DTYPE and got.dtype.itemsize == 16
    np.testing.assert_array_equal(got, cpp_events(path, tmp_path))
    for field in "txyp":
        np.testing.assert_array_equal(got[field], events[field], err_msg=field)


@pytest.mark.parametrize("fmt", ["evt3", "dat", "hdf5", "aedat4"])
def test_geometry_comes_from_the_file(fmt, recordings):
    with orvane.open(recordings[fmt]) as rec:
        assert (rec.width, rec.height) == (WIDTH, HEIGHT)


@pytest.mark.parametrize("encoding", ["evt3", "evt2", "evt21"])
def test_raw_encodings_equal_the_cpp_reader(encoding, tmp_path):
    path = generated(tmp_path, encoding)
    with orvane.open(path) as rec:
        got = rec.read()
        info = rec.info()
    expected = cpp_events(path, tmp_path)
    assert len(expected) > 10_000
    np.testing.assert_array_equal(got, expected)
    assert info["encoding"] == {"evt3": "EVT3", "evt2": "EVT2", "evt21": "EVT21"}[encoding]


def test_info_gives_the_recording_figures(recordings, events):
    with orvane.open(recordings["dat"]) as rec:
        info = rec.info()
    assert info["path"] == recordings["dat"]
    assert info["format"] == "DAT"
    assert (info["width"], info["height"]) == (WIDTH, HEIGHT)
    assert info["event_count"] == len(events)
    assert info["start_us"] == events["t"][0] and info["end_us"] == events["t"][-1]
    assert info["duration_us"] == events["t"][-1] - events["t"][0]
    assert info["mean_rate"] == pytest.approx(len(events) * 1e6 / info["duration_us"])
    assert info["data_size"] > 0
    assert isinstance(info["header"], dict) and info["header"]


def peak_of(events, window=33_333):
    """The most events of a window [a, a + window) starting at an event, and
    of the window ending at the last event, as events per second."""
    t = events["t"]
    counts = np.searchsorted(t, t + window, side="left") - np.arange(len(t))
    return counts.max()


def test_info_gives_the_peak_rate_of_orvane_raw_info(tmp_path):
    tool = os.environ.get("ORVANE_RAW")
    if not tool:
        pytest.skip("orvane-raw is not built")
    # A burst of 2,000 events in 5 ms within a quiet second: the peak window
    # holds the burst.
    rng = np.random.default_rng(5)
    quiet = rng.integers(0, 1_000_000, 3000)
    burst = rng.integers(400_000, 405_000, 2000)
    ev = np.zeros(5000, dtype=orvane.EVENT_DTYPE)
    ev["t"] = np.sort(np.concatenate([quiet, burst]))
    ev["x"] = rng.integers(0, WIDTH, len(ev))
    ev["y"] = rng.integers(0, HEIGHT, len(ev))
    path = str(tmp_path / "burst.raw")
    orvane.write(path, ev, WIDTH, HEIGHT)
    printed = subprocess.run([tool, "info", path], check=True, capture_output=True, text=True).stdout
    rate, count, span = re.search(r"^peak rate:\s+(\d+) ev/s \((\d+) events in one (\d+) us", printed, re.M).groups()
    with orvane.open(path) as rec:
        rec.seek(500_000)
        info = rec.info()
        assert rec.position_us >= 500_000  # the pass over the file leaves the read position
        assert info is not rec.info() and rec.info()["peak_rate"] == info["peak_rate"]
    assert round(info["peak_rate"]) == int(rate)
    assert (info["peak_count"], info["peak_window_us"]) == (int(count), int(span)) == (info["peak_count"], 33_333)
    # The windows start at the first event: the peak holds at least the
    # burst and at most the busiest window anywhere.
    assert 2000 <= info["peak_count"] <= peak_of(ev)


@pytest.mark.parametrize("fmt", sorted(WRITTEN_FORMATS))
def test_write_reads_back_from_any_format(fmt, recordings, events, tmp_path):
    # A conversion through the module: read one format, write another.
    with orvane.open(recordings["npy"]) as rec:
        ev = rec.read()
    out = str(tmp_path / ("converted" + WRITTEN_FORMATS[fmt][len("events") :]))
    orvane.write(out, ev, WIDTH, HEIGHT)  # the format from the extension
    with orvane.open(out) as rec:
        np.testing.assert_array_equal(rec.read(), events)


def test_write_takes_any_structured_array_with_the_fields(tmp_path, events):
    other = np.zeros(len(events), dtype=[("x", "<u2"), ("p", "i1"), ("y", ">i4"), ("t", "<u8"), ("extra", "f4")])
    for field in "txyp":
        other[field] = events[field]
    path = str(tmp_path / "other.npy")
    orvane.write(path, other, WIDTH, HEIGHT)
    with orvane.open(path) as rec:
        np.testing.assert_array_equal(rec.read(), events)


def test_stream_chooses_the_aedat4_event_stream(recordings, events):
    with orvane.open(recordings["aedat4"], stream=0) as rec:
        assert rec.info()["header"]["stream"] == "0"
        np.testing.assert_array_equal(rec.read(), events)
    with pytest.raises(ValueError, match="no event stream 7"):
        orvane.open(recordings["aedat4"], stream=7)
