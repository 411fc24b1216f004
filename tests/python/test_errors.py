"""Bad files and bad arguments raise the right exceptions, with clear messages."""

import os

import numpy as np
import pytest

import orvane
from conftest import HEIGHT, WIDTH


def write_file(folder, name, data):
    path = folder / name
    path.write_bytes(data)
    return str(path)


BAD_FILES = [
    ("empty.raw", b"", "empty"),
    ("text.raw", b"hello, this is no recording\n" * 10, "not a recording"),
    ("binary.dat", bytes(range(256)) * 64, "not a recording"),
    ("header-only.raw", b"% format FOO;width=4;height=4\n% end\n", "raw encoding"),
    ("truncated.npy", b"\x93NUMPY\x01\x00\x76\x00{'descr': [('t', '<i8')", "NumPy"),
    ("old.aedat", b"#!AER-DAT3.1\r\n#End Of ASCII Header\r\n", "no \"#!END-HEADER\" line"),
    ("archive.npz", b"PK\x03\x04" + bytes(40), "not supported"),
]


@pytest.mark.parametrize("name, data, message", BAD_FILES)
def test_a_file_that_is_no_recording_raises_value_error(tmp_path, name, data, message):
    path = write_file(tmp_path, name, data)
    with pytest.raises(ValueError) as e:
        orvane.open(path)
    assert path in str(e.value)
    assert message.lower() in str(e.value).lower()


@pytest.mark.parametrize(
    "make, error",
    [
        (lambda d: str(d / "missing.raw"), FileNotFoundError),
        (lambda d: str(d), IsADirectoryError),
    ],
    ids=["missing", "directory"],
)
def test_paths_that_are_no_files_raise_os_errors(tmp_path, make, error):
    path = make(tmp_path)
    with pytest.raises(error) as e:
        orvane.open(path)
    assert e.value.filename == path


def test_a_numpy_file_without_event_fields_raises_value_error(tmp_path):
    path = str(tmp_path / "other.npy")
    np.save(path, np.zeros(10, dtype=[("a", "<i8"), ("b", "<f4")]))
    with pytest.raises(ValueError, match="other.npy"):
        orvane.open(path)


def test_a_truncated_recording_gives_the_events_it_holds(recordings, events, tmp_path):
    data = open(recordings["npy"], "rb").read()
    header = 10 + int.from_bytes(data[8:10], "little")  # a version 1.0 header
    cut = header + 16 * 1000 + 5  # 1000 records and part of one more
    path = write_file(tmp_path, "cut.npy", data[:cut])
    with orvane.open(path) as rec:
        np.testing.assert_array_equal(rec.read(), events[:1000])


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda r: r.read(10, 5), "before"),
        (lambda r: r.read(-1), "negative"),
        (lambda r: r.slices(0), "positive"),
        (lambda r: r.chunks(0), "n_events"),
        (lambda r: r.chunks(2**32), "n_events"),
        (lambda r: r.seek(-5), "negative"),
    ],
    ids=["window", "negative-start", "slice", "chunk", "chunk-too-large", "seek"],
)
def test_bad_arguments_raise_value_error(recordings, call, message):
    with orvane.open(recordings["evt3"]) as rec:
        with pytest.raises(ValueError, match=message):
            call(rec)


def shuffled(ev):
    return ev[::-1].copy()


def outside(ev):
    out = ev.copy()
    out["x"][5] = WIDTH
    return out


def negative_time(ev):
    out = ev.copy()
    out["t"][0] = -3
    return out


@pytest.mark.parametrize(
    "name, change, fmt, message",
    [
        ("a.raw", shuffled, None, "time order"),
        ("a.raw", outside, None, "outside"),
        ("a.raw", negative_time, None, "negative"),
        ("a.xyz", lambda ev: ev, None, "unknown format"),
        ("noextension", lambda ev: ev, None, "extension"),
        ("a.raw", lambda ev: ev, "mp4", "unknown format"),
        ("a.raw", lambda ev: ev[["t", "x", "y"]], None, "field \"p\""),
        ("a.raw", lambda ev: np.zeros((4, 4)), None, "structured"),
    ],
    ids=["order", "geometry", "negative-time", "extension", "no-extension", "format", "field", "plain-array"],
)
def test_events_a_writer_cannot_take_raise_value_error(tmp_path, events, name, change, fmt, message):
    path = tmp_path / name
    with pytest.raises(ValueError, match=message):
        orvane.write(str(path), change(events), WIDTH, HEIGHT, format=fmt)
    assert not os.listdir(tmp_path)  # nothing left behind


def test_writing_into_a_missing_folder_raises_file_not_found(tmp_path, events):
    with pytest.raises(FileNotFoundError):
        orvane.write(str(tmp_path / "no" / "a.raw"), events, WIDTH, HEIGHT)
