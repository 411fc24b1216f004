"""Arrays own their memory: they outlive their recording and its reader."""

import gc

import numpy as np
import pytest

import orvane


@pytest.mark.parametrize("fmt", ["evt3", "aedat4", "npy"])
def test_arrays_outlive_their_recording(fmt, recordings, events):
    rec = orvane.open(recordings[fmt])
    whole = rec.read()
    window = rec.read(events["t"][100], events["t"][5000])
    rec.seek(int(events["t"][0]))
    first_slice = next(rec.slices(50_000))
    rec.seek(0)
    first_chunk = next(rec.chunks(2000))
    rec.close()
    del rec
    gc.collect()
    # Reading another recording meanwhile reuses whatever memory was given back.
    with orvane.open(recordings[fmt]) as other:
        for _ in other.slices(20_000):
            pass
    np.testing.assert_array_equal(whole, events)
    np.testing.assert_array_equal(window, events[100:5000])
    np.testing.assert_array_equal(first_slice, events[events["t"] < events["t"][0] + 50_000])
    np.testing.assert_array_equal(first_chunk, events[:2000])


def test_arrays_are_writable_and_views_keep_them_alive(recordings, events):
    with orvane.open(recordings["evt3"]) as rec:
        ts = rec.read()["t"]  # a view of the field; the array itself is gone
    gc.collect()
    np.testing.assert_array_equal(ts, events["t"])
    ts[0] = -1
    assert ts[0] == -1


def test_a_closed_recording_refuses_reads(recordings):
    rec = orvane.open(recordings["evt3"])
    slices = rec.slices(1000)
    with rec:
        pass
    assert rec.closed
    for call in (rec.read, lambda: rec.seek(0), lambda: rec.chunks(10), lambda: next(slices), rec.info):
        with pytest.raises(ValueError, match="closed"):
            call()
    with pytest.raises(ValueError, match="closed"):
        rec.width
    rec.close()  # twice is fine
