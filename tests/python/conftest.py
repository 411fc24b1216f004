"""Shared fixtures of the orvane module's tests: small recordings of every
format written by the module's writers, and the C++ readers' events."""

import os
import subprocess

import numpy as np
import pytest

import orvane

WIDTH, HEIGHT = 320, 240

# Output formats of orvane.write and the file name each is written under.
WRITTEN_FORMATS = {
    "evt3": "events.raw",
    "aedat4": "events.aedat4",
    "dat": "events.dat",
    "hdf5": "events.h5",
    "npy": "events.npy",
    "csv": "events.csv",
}


def make_events(n, seed, span_us=400_000, start_us=1_000):
    """n events in time order (with equal times among them) within span_us."""
    rng = np.random.default_rng(seed)
    ev = np.zeros(n, dtype=orvane.EVENT_DTYPE)
    ev["t"] = np.sort(rng.integers(start_us, start_us + span_us, n))
    ev["x"] = rng.integers(0, WIDTH, n)
    ev["y"] = rng.integers(0, HEIGHT, n)
    ev["p"] = rng.integers(0, 2, n)
    return ev


@pytest.fixture(scope="session")
def events():
    return make_events(30_000, seed=7)


@pytest.fixture(scope="session")
def recordings(tmp_path_factory, events):
    """One file per output format, all of the same events."""
    folder = tmp_path_factory.mktemp("recordings")
    paths = {}
    for fmt, name in WRITTEN_FORMATS.items():
        path = str(folder / name)
        orvane.write(path, events, WIDTH, HEIGHT, format=fmt)
        paths[fmt] = path
    return paths


def cpp_events(path, tmp_path):
    """The events of the recording at path as the C++ readers give them."""
    out = tmp_path / (os.path.basename(path) + ".dump")
    subprocess.run([os.environ["ORVANE_DUMP_EVENTS"], path, str(out)], check=True)
    return np.fromfile(out, dtype=orvane.EVENT_DTYPE)


def generated(tmp_path, encoding, seconds="0.2", rate="200000"):
    """A raw file made by orvane-raw generate, or a skip without the tool."""
    tool = os.environ.get("ORVANE_RAW")
    if not tool:
        pytest.skip("orvane-raw is not built")
    path = str(tmp_path / f"generated-{encoding}.raw")
    subprocess.run(
        [tool, "generate", path, "--seconds", seconds, "--rate", rate, "--format", encoding, "--seed", "3"],
        check=True,
        stdout=subprocess.DEVNULL,
    )
    return path
