"""Windows, chunks and partial reads cover a recording exactly once."""

import numpy as np
import pytest

import orvane
from conftest import cpp_events, generated

# The raw reader of the driver and an indexed reader of the formats library.
READERS = ["evt3", "hdf5"]


@pytest.mark.parametrize("fmt", READERS)
@pytest.mark.parametrize("duration_us", [1, 997, 33_333, 10_000_000])
def test_slices_cover_the_recording_once_window_by_window(fmt, duration_us, recordings, events):
    with orvane.open(recordings[fmt]) as rec:
        start = rec.start_us
        windows = list(rec.slices(duration_us))
    # Every window from the first event on, quiet ones empty, up to the last event.
    assert len(windows) == (events["t"][-1] - start) // duration_us + 1
    for k, w in enumerate(windows):
        assert np.all(w["t"] >= start + k * duration_us) and np.all(w["t"] < start + (k + 1) * duration_us)
    np.testing.assert_array_equal(np.concatenate(windows), events)


@pytest.mark.parametrize("fmt", READERS)
@pytest.mark.parametrize("n", [1, 1000, 4096, 29_999, 30_000, 1_000_000])
def test_chunks_cover_the_recording_once(fmt, n, recordings, events):
    with orvane.open(recordings[fmt]) as rec:
        chunks = list(rec.chunks(n))
    assert [len(c) for c in chunks[:-1]] == [n] * (len(chunks) - 1)
    assert 0 < len(chunks[-1]) <= n
    np.testing.assert_array_equal(np.concatenate(chunks), events)


@pytest.mark.parametrize("fmt", READERS)
def test_reads_of_adjacent_windows_make_the_whole(fmt, recordings, events):
    rng = np.random.default_rng(1)
    with orvane.open(recordings[fmt]) as rec:
        cuts = np.sort(rng.integers(rec.start_us, rec.end_us, 20))
        bounds = [0, *cuts.tolist(), rec.end_us + 1]
        parts = [rec.read(a, b) for a, b in zip(bounds[:-1], bounds[1:])]
        for (a, b), part in zip(zip(bounds[:-1], bounds[1:]), parts):
            assert np.all((part["t"] >= a) & (part["t"] < b))
        whole = rec.read()
    np.testing.assert_array_equal(np.concatenate(parts), events)
    np.testing.assert_array_equal(whole, events)


def test_a_window_read_of_a_generated_file_equals_the_cpp_events(tmp_path):
    path = generated(tmp_path, "evt3")
    expected = cpp_events(path, tmp_path)
    a, b = 50_000, 120_000
    with orvane.open(path) as rec:
        got = rec.read(a, b)
    np.testing.assert_array_equal(got, expected[(expected["t"] >= a) & (expected["t"] < b)])


@pytest.mark.parametrize("fmt", READERS)
def test_seek_moves_where_slices_and_chunks_go_on(fmt, recordings, events):
    t = int(events["t"][len(events) // 2])
    later = events[events["t"] >= t]
    with orvane.open(recordings[fmt]) as rec:
        assert rec.seek(t)
        np.testing.assert_array_equal(np.concatenate(list(rec.slices(10_000))), later)
        assert rec.seek(t)
        np.testing.assert_array_equal(np.concatenate(list(rec.chunks(777))), later)
        assert not rec.seek(rec.end_us + 1)
        assert rec.seek(0)
        np.testing.assert_array_equal(next(rec.chunks(len(events))), events)


def test_windows_beyond_the_recording_are_empty(recordings):
    with orvane.open(recordings["evt3"]) as rec:
        assert len(rec.read(rec.end_us + 1, rec.end_us + 1000)) == 0
        assert len(rec.read(0, rec.start_us)) == 0
        assert len(rec.read(5, 5)) == 0
        assert rec.read(0, 10).dtype == orvane.EVENT_DTYPE


@pytest.mark.parametrize("fmt", READERS)
@pytest.mark.parametrize("pattern", [[("c", 1)], [("c", 1500), ("s", 20_000)], [("s", 333), ("c", 77), ("s", 5)]])
def test_chunks_and_slices_in_turn_cover_the_recording_once(fmt, pattern, recordings, events):
    # Each step takes one chunk or one window, in turn, to the end.
    parts = []
    with orvane.open(recordings[fmt]) as rec:
        its = [rec.chunks(size) if kind == "c" else rec.slices(size) for kind, size in pattern]
        k = 0
        while True:
            part = next(its[k % len(its)], None)
            if part is None:
                break
            parts.append(part)
            k += 1
        assert all(next(it, None) is None for it in its)
    np.testing.assert_array_equal(np.concatenate(parts), events)


def test_a_read_beyond_the_end_leaves_the_position(recordings, events):
    with orvane.open(recordings["evt3"]) as rec:
        it = rec.chunks(1234)
        first = next(it)
        assert len(rec.read(rec.end_us + 1, rec.end_us + 100)) == 0
        rest = list(it)
    np.testing.assert_array_equal(np.concatenate([first, *rest]), events)
