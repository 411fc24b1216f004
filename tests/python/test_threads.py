"""Decoding, opening, writing and filtering release the GIL.

With a switch interval far longer than the test, the interpreter never takes
the GIL from a running thread: a second thread can run only while the first
is blocked or inside a call that released the GIL. The main thread marks
itself inside the call and wakes the second thread just before it; the
second thread records whether it ran while the call was going on. A call that
keeps the GIL never lets it run then, whatever the machine; one that releases
it does, unless the call ends before the woken thread is scheduled, so a few
attempts are allowed. Opening a named pipe blocks until the test thread opens
its other end: that one is certain at the first attempt."""

import os
import sys
import threading

import numpy as np
import pytest

import orvane
from conftest import HEIGHT, WIDTH, generated

ATTEMPTS = 50


@pytest.fixture(scope="module")
def large(tmp_path_factory):
    """A raw recording of 2 M events (a call on it is long enough for a thread switch)."""
    return generated(tmp_path_factory.mktemp("large"), "evt3", seconds="1", rate="2000000")


def ran_during(call):
    """Whether another thread ran while call() was running."""
    state = {"inside": False}
    go = threading.Event()
    seen = []

    def other():
        go.wait()
        seen.append(state["inside"])

    t = threading.Thread(target=other)
    t.start()
    old = sys.getswitchinterval()
    sys.setswitchinterval(1e6)
    try:
        state["inside"] = True
        go.set()
        call()
        state["inside"] = False
    finally:
        sys.setswitchinterval(old)
    t.join()
    return seen[0]


@pytest.mark.parametrize("operation", ["read", "slice", "chunk", "write", "filter"])
def test_another_thread_runs_during_the_call(operation, large, tmp_path):
    rec = orvane.open(large)
    ev = rec.read(0, 100_000)
    everything = rec.read() if operation == "filter" else None
    calls = {
        "read": lambda: rec.read(),
        "slice": lambda: (rec.seek(0), next(rec.slices(10_000_000))),
        "chunk": lambda: (rec.seek(0), next(rec.chunks(2_000_000))),
        "write": lambda: orvane.write(str(tmp_path / "w.h5"), ev, 1280, 720),
        "filter": lambda: orvane.filters.chain(everything, 1280, 720, refractory_us=1000, baf=10000),
    }
    try:
        assert any(ran_during(calls[operation]) for _ in range(ATTEMPTS)), f"{operation} kept the GIL"
    finally:
        rec.close()


def test_another_thread_runs_while_open_waits_for_the_file(tmp_path):
    fifo = str(tmp_path / "pipe")
    os.mkfifo(fifo)
    outcome = []

    def opener():
        try:
            orvane.open(fifo)
        except ValueError as e:
            outcome.append(e)

    t = threading.Thread(target=opener)
    old = sys.getswitchinterval()
    sys.setswitchinterval(1e6)
    try:
        t.start()
        # The opener blocks in open() until a writer comes: this thread must
        # get to run meanwhile, or the test hangs (and fails on its timeout).
        with open(fifo, "wb") as f:
            f.write(b"not a recording\n")
    finally:
        sys.setswitchinterval(old)
    t.join()
    assert len(outcome) == 1 and "pipe" in str(outcome[0])


def test_threads_sharing_a_recording_get_whole_chunks(recordings, events):
    # Calls on one recording from several threads are serialised: every
    # chunk is whole and together they are the recording.
    got = []
    with orvane.open(recordings["evt3"]) as rec:
        it = rec.chunks(1000)

        def worker():
            for chunk in it:
                got.append(chunk)

        threads = [threading.Thread(target=worker) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    assert sorted(len(c) for c in got) == [1000] * (len(events) // 1000)
    merged = np.sort(np.concatenate(got), order=["t", "x", "y", "p"])
    np.testing.assert_array_equal(merged, np.sort(events, order=["t", "x", "y", "p"]))


def test_close_while_another_thread_reads(large):
    # Whichever comes first, the read gives the whole recording or says the
    # recording is closed; close() waits for a read in progress.
    for _ in range(5):
        rec = orvane.open(large)
        count = rec.event_count
        got = []

        def reader():
            try:
                got.append(len(rec.read()))
            except ValueError as e:
                got.append(str(e))

        t = threading.Thread(target=reader)
        t.start()
        rec.close()
        t.join()
        assert got[0] == count or "closed" in got[0]
        with pytest.raises(ValueError, match="closed"):
            rec.read()
