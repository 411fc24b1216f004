"""orvane.filters runs the viewer's filter chain: the hand-made cases of the
C++ filter tests give the same events in Python, the masks name the input
events that passed, and on a generated recording every function equals what
the C++ chain passes (orvane_dump_events with orvane-raw's filter options,
orvane-raw filter-stats)."""

import os
import re
import subprocess

import numpy as np
import pytest

import orvane
from orvane import filters

W, H = 1280, 720


def ev(*at, p=1):
    """Events of (x, y, t) triples, polarity p."""
    out = np.zeros(len(at), dtype=orvane.EVENT_DTYPE)
    for i, (x, y, t) in enumerate(at):
        out[i] = (t, x, y, p)
    return out


def triples(events):
    return [(int(e["x"]), int(e["y"]), int(e["t"])) for e in events]


# (name, region (x, y, w, h), events, kept): tests/filters RegionFilter.
EDGE_EVENTS = [(0, 0, 1), (1279, 719, 2), (1279, 0, 3), (32767, 32767, 4)]
REGION_CASES = [
    ("inside in order", (2, 1, 3, 2),
     [(1, 1, 1), (2, 1, 2), (4, 2, 3), (5, 2, 4), (3, 0, 5), (3, 3, 6), (2, 2, 7), (4, 1, 8), (0, 0, 9)],
     [(2, 1, 2), (4, 2, 3), (2, 2, 7), (4, 1, 8)]),
    ("whole sensor", (0, 0, 1280, 720), EDGE_EVENTS, EDGE_EVENTS[:3]),
    ("bottom-right pixel", (1279, 719, 1, 1), EDGE_EVENTS, [(1279, 719, 2)]),
    ("top-left pixel", (0, 0, 1, 1), EDGE_EVENTS, [(0, 0, 1)]),
    ("far corner", (32767, 32767, 1, 1), EDGE_EVENTS, [(32767, 32767, 4)]),
]


@pytest.mark.parametrize("name, region, events, kept", REGION_CASES, ids=[c[0] for c in REGION_CASES])
def test_roi_cases(name, region, events, kept):
    assert triples(filters.roi(ev(*events), *region)) == kept


# A 4 x 3 sensor; the last two events lie outside it: tests/filters FlipFilter.
FLIP_IN = [(0, 0, 1), (3, 2, 2), (1, 2, 3), (4, 0, 4), (0, 3, 5)]
FLIP_CASES = [
    ("x", True, False, [(3, 0, 1), (0, 2, 2), (2, 2, 3)]),
    ("y", False, True, [(0, 2, 1), (3, 0, 2), (1, 0, 3)]),
    ("both", True, True, [(3, 2, 1), (0, 0, 2), (2, 0, 3)]),
    ("neither: the chain is off, everything passes", False, False, FLIP_IN),
]


@pytest.mark.parametrize("name, fx, fy, out", FLIP_CASES, ids=[c[0] for c in FLIP_CASES])
def test_flip_cases(name, fx, fy, out):
    assert triples(filters.flip(ev(*FLIP_IN), 4, 3, x=fx, y=fy)) == out


def test_flip_keeps_polarity_and_time():
    e = ev((1, 1, 7), (2, 0, 9))
    e["p"] = [0, 1]
    out = filters.flip(e, 3, 2, x=True, y=True)
    assert out.tolist() == [(7, 1, 0, 0), (9, 0, 1, 1)]


@pytest.mark.parametrize("fx, fy, hot_at", [(False, False, (0, 0)), (True, False, (3, 0)),
                                             (False, True, (0, 2)), (True, True, (3, 2))])
def test_hot_pixel_mask_is_in_sensor_coordinates_through_the_flips(fx, fy, hot_at):
    mask = np.zeros((3, 4), dtype=bool)
    mask[0, 0] = True
    # After the flips the hot pixel's events arrive at hot_at: the chain
    # flips (x, y) first, so feed the mirror image of hot_at.
    hx = 3 - hot_at[0] if fx else hot_at[0]
    hy = 2 - hot_at[1] if fy else hot_at[1]
    events = ev((hx, hy, 1), (1, 1, 2), (hx, hy, 3), (2, 1, 4))
    out = filters.chain(events, 4, 3, flip_x=fx, flip_y=fy, hot_pixels=mask)
    expect = [((3 - x) if fx else x, (2 - y) if fy else y, t) for x, y, t in [(1, 1, 2), (2, 1, 4)]]
    assert triples(out) == expect
    # The stage alone, without flips, drops (0, 0) whatever its dtype.
    assert triples(filters.hot_pixels(ev((0, 0, 1), (1, 1, 2)), 4, 3, mask.astype(np.uint8))) == [(1, 1, 2)]


# Period 1,000 us: tests/filters RefractoryFilter.
REFRACTORY_CASES = [
    ("a lone event", [(5, 5, 100)], [(5, 5, 100)]),
    ("just outside the period", [(5, 5, 100), (5, 5, 1101)], [(5, 5, 100), (5, 5, 1101)]),
    ("exactly the period", [(5, 5, 100), (5, 5, 1100)], [(5, 5, 100)]),
    ("equal times", [(5, 5, 100), (5, 5, 100)], [(5, 5, 100)]),
    ("other pixels are independent", [(5, 5, 100), (6, 5, 100), (5, 6, 101)],
     [(5, 5, 100), (6, 5, 100), (5, 6, 101)]),
    ("dropped events do not count", [(5, 5, 100), (5, 5, 600), (5, 5, 1101)], [(5, 5, 100), (5, 5, 1101)]),
    ("an earlier time never passes", [(5, 5, 5000), (5, 5, 1000)], [(5, 5, 5000)]),
    ("time zero first", [(0, 0, 0), (0, 0, 1000), (0, 0, 1001)], [(0, 0, 0), (0, 0, 1001)]),
    ("corners", [(0, 0, 1), (1279, 719, 1), (1279, 0, 1), (0, 719, 1)],
     [(0, 0, 1), (1279, 719, 1), (1279, 0, 1), (0, 719, 1)]),
    ("outside the sensor", [(1280, 0, 1), (0, 720, 1)], []),
]


@pytest.mark.parametrize("name, events, passed", REFRACTORY_CASES, ids=[c[0] for c in REFRACTORY_CASES])
def test_refractory_cases(name, events, passed):
    assert triples(filters.refractory(ev(*events), W, H, period_us=1000)) == passed


# T = 10,000 us, N = 1: tests/filters BackgroundActivityFilter.
BAF_CASES = [
    ("a lone event", [(5, 5, 100)], []),
    ("a neighbour just inside T", [(5, 5, 100), (6, 5, 10100)], [(6, 5, 10100)]),
    ("a neighbour just outside T", [(5, 5, 100), (6, 5, 10101)], []),
    ("equal times", [(5, 5, 100), (6, 6, 100)], [(6, 6, 100)]),
    ("its own pixel does not count", [(5, 5, 100), (5, 5, 200)], []),
    ("two pixels away does not count", [(5, 5, 100), (7, 5, 200), (5, 7, 300)], []),
    ("a later neighbour does not count", [(5, 5, 500), (6, 5, 400)], []),
    ("dropped events support their neighbours", [(5, 5, 100), (5, 6, 200), (5, 7, 300)],
     [(5, 6, 200), (5, 7, 300)]),
    ("the neighbour's most recent event", [(4, 5, 100), (4, 5, 20000), (5, 5, 10050)], []),
    ("top-left corner", [(1, 1, 10), (0, 0, 20)], [(0, 0, 20)]),
    ("bottom-right corner", [(1278, 718, 10), (1279, 719, 20)], [(1279, 719, 20)]),
    ("top-right corner", [(1278, 1, 10), (1279, 0, 20)], [(1279, 0, 20)]),
    ("the left edge does not wrap to the right edge", [(1279, 4, 10), (0, 5, 20)], []),
    ("the right edge does not wrap to the left edge", [(0, 6, 10), (1279, 5, 20)], []),
    ("outside the sensor", [(5, 5, 10), (1280, 5, 20), (6, 720, 30)], []),
]


@pytest.mark.parametrize("name, events, passed", BAF_CASES, ids=[c[0] for c in BAF_CASES])
def test_background_activity_cases(name, events, passed):
    assert triples(filters.background_activity(ev(*events), W, H, t_us=10000, n=1)) == passed


def test_background_activity_each_of_the_eight_neighbours_supports():
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            out = filters.background_activity(ev((5 + dx, 5 + dy, 100), (5, 5, 200)), W, H)
            assert triples(out) == ([] if dx == dy == 0 else [(5, 5, 200)]), (dx, dy)


@pytest.mark.parametrize("n, passed", [(0, "all"), (1, [(5, 4, 2), (5, 5, 4)]), (2, [(5, 5, 4)]),
                                       (3, [(5, 5, 4)]), (4, []), (8, [])])
def test_background_activity_counts_neighbours_up_to_n(n, passed):
    events = [(4, 4, 1), (5, 4, 2), (6, 6, 3), (5, 5, 4)]
    out = filters.background_activity(ev(*events), 16, 16, t_us=10000, n=n)
    assert triples(out) == (events if passed == "all" else passed)


def test_chain_stages_run_in_order():
    # tests/filters FilterChain.StagesRunInOrderAndAreCounted.
    mask = np.zeros((10, 10), dtype=bool)
    mask[9, 9] = True
    events = ev((20, 0, 1), (9, 9, 2), (4, 4, 10), (4, 4, 20), (5, 4, 30), (9, 9, 40))
    out, passed = filters.chain(events, 10, 10, roi=(0, 0, 10, 10), flip_y=True, hot_pixels=mask,
                                refractory_us=1000, baf=(10000, 1), return_mask=True)
    assert triples(out) == [(5, 5, 30)]
    assert passed.tolist() == [False, False, False, False, True, False]
    # The region is in sensor coordinates, before the flip.
    assert triples(filters.chain(ev((0, 0, 1), (3, 0, 2), (1, 0, 3), (0, 1, 4)), 4, 3, roi=(0, 0, 2, 1),
                                 flip_x=True)) == [(3, 0, 1), (2, 0, 3)]
    # Events the refractory stage drops support no neighbour.
    assert len(filters.chain(ev((1, 1, 0), (1, 1, 5000), (1, 1, 5500), (2, 1, 15200)), 8, 8,
                             refractory_us=1000, baf=10000)) == 0
    # Everything off: every event passes unchanged, even outside the sensor.
    events = ev((0, 0, 1), (9, 9, 2), (3, 2, 2))
    np.testing.assert_array_equal(filters.chain(events, 4, 3), events)


def test_mask_names_the_input_events_that_passed_among_identical_ones():
    # N = 2: the first (5, 5, 100) fails, two neighbours come (each failing),
    # then an identical (5, 5, 100) passes: the mask marks the second one.
    events = ev((5, 5, 100), (6, 5, 100), (4, 5, 100), (5, 5, 100))
    out, passed = filters.background_activity(events, W, H, n=2, return_mask=True)
    assert triples(out) == [(5, 5, 100)]
    assert passed.tolist() == [False, False, False, True]
    # Refractory: of two identical events the first passes.
    _, passed = filters.refractory(ev((5, 5, 100), (5, 5, 100)), W, H, return_mask=True)
    assert passed.tolist() == [True, False]


def test_passed_events_keep_their_polarity_and_array_order_counts():
    rng = np.random.default_rng(1)
    n = 5000  # several runs of 256 events
    events = np.zeros(n, dtype=orvane.EVENT_DTYPE)
    events["t"] = rng.integers(0, 50_000, n)  # not in time order: taken as they come
    events["x"] = rng.integers(0, 40, n)
    events["y"] = rng.integers(0, 30, n)
    events["p"] = rng.integers(0, 2, n)
    out, passed = filters.background_activity(events, 40, 30, t_us=2000, return_mask=True)
    assert 0 < passed.sum() < n
    np.testing.assert_array_equal(out, events[passed])
    # Any integer fields of a structured array, in any order and byte order.
    other = np.zeros(n, dtype=[("p", "i1"), ("y", ">u4"), ("x", "<i8"), ("t", ">u8")])
    for f in "txyp":
        other[f] = events[f]
    out2 = filters.background_activity(other, 40, 30, t_us=2000)
    np.testing.assert_array_equal(out2, out)


def test_empty_and_strided_inputs():
    empty = np.zeros(0, dtype=orvane.EVENT_DTYPE)
    out, passed = filters.chain(empty, W, H, hot_pixels="auto", refractory_us=10, return_mask=True)
    assert len(out) == 0 and len(passed) == 0 and out.dtype == orvane.EVENT_DTYPE
    events = ev((1, 1, 10), (2, 2, 20), (1, 1, 30), (2, 2, 40))
    # Every other event: a view with a stride of two records.
    assert triples(filters.refractory(events[::2], W, H, period_us=5)) == [(1, 1, 10), (1, 1, 30)]
    assert triples(filters.refractory(events[::2], W, H, period_us=20)) == [(1, 1, 10)]


def test_learn_hot_pixels_counts_the_first_span():
    # Pixel (0, 0) fires 30 times, 99 others once: hot (30 > 10 x 129/100,
    # and at least 20). Events after the span do not count.
    at = [(0, 0, i) for i in range(30)] + [(1 + i % 15, 1 + i // 15, 100 + i) for i in range(99)]
    at += [(3, 3, 2_000_000 + i) for i in range(100)]  # beyond a 1 s span
    mask = filters.learn_hot_pixels(ev(*at), 16, 16)
    assert mask.shape == (16, 16) and mask.dtype == bool
    assert list(zip(*np.nonzero(mask))) == [(0, 0)]
    # A span that takes in (3, 3)'s burst: both are hot (mean 229/101).
    mask = filters.learn_hot_pixels(ev(*at), 16, 16, span_us=3_000_000)
    assert list(zip(*np.nonzero(mask))) == [(0, 0), (3, 3)]
    assert not filters.learn_hot_pixels(ev(), 16, 16).any()


BAD_CALLS = [
    ("no fields", lambda e: filters.refractory(np.zeros(3), W, H), ValueError, "structured"),
    ("missing field", lambda e: filters.refractory(e[["t", "x", "y"]], W, H), ValueError, "no field \"p\""),
    ("float field", lambda e: filters.refractory(np.zeros(1, dtype=[("t", "f8"), ("x", "i2"), ("y", "i2"),
                                                                   ("p", "u1")]), W, H), ValueError, "integers"),
    ("negative time", lambda e: filters.refractory(ev((1, 1, -5)), W, H), ValueError, "negative time"),
    ("negative x", lambda e: filters.flip(ev((-1, 1, 5)), W, H), ValueError, "outside 0..65535"),
    ("zero width", lambda e: filters.flip(e, 0, H), ValueError, "width and height"),
    ("empty region", lambda e: filters.roi(e, 0, 0, 0, 5), ValueError, "region"),
    ("negative period", lambda e: filters.refractory(e, W, H, period_us=-1), ValueError, "period_us"),
    ("n above 8", lambda e: filters.background_activity(e, W, H, n=9), ValueError, "n must lie"),
    ("mask shape", lambda e: filters.hot_pixels(e, W, H, np.zeros((W, H), bool)), ValueError, "shape"),
    ("mask type", lambda e: filters.hot_pixels(e, W, H, np.zeros((H, W), np.float32)), TypeError, "bool or uint8"),
    ("hot_pixels word", lambda e: filters.chain(e, W, H, hot_pixels="learn"), ValueError, "auto"),
    ("baf tuple", lambda e: filters.chain(e, W, H, baf=(10, 9)), ValueError, "n must lie"),
    ("span", lambda e: filters.learn_hot_pixels(e, W, H, span_us=0), ValueError, "span_us"),
    ("not an array", lambda e: filters.refractory("events", W, H), (TypeError, ValueError), ""),
]


@pytest.mark.parametrize("name, call, error, message", BAD_CALLS, ids=[c[0] for c in BAD_CALLS])
def test_bad_arguments_raise(name, call, error, message):
    with pytest.raises(error, match=message):
        call(ev((1, 1, 1)))


# --- The C++ chain on a generated recording ---------------------------------


@pytest.fixture(scope="module")
def noisy(tmp_path_factory):
    """A raw EVT 3.0 recording (1280 x 720, the frame size the C++ tools use
    for it) of 2 s: scattered noise, moving blobs whose pixels support each
    other, and three hot pixels."""
    rng = np.random.default_rng(11)
    parts = []
    n = 150_000
    noise = np.zeros(n, dtype=orvane.EVENT_DTYPE)
    noise["t"] = rng.integers(0, 2_000_000, n)
    noise["x"] = rng.integers(0, W, n)
    noise["y"] = rng.integers(0, H, n)
    parts.append(noise)
    for cx, cy in [(50, 100), (150, 360), (250, 713)]:
        k = 60_000  # sweeping 1,000 pixels to the right over the 2 s
        blob = np.zeros(k, dtype=orvane.EVENT_DTYPE)
        blob["t"] = rng.integers(0, 2_000_000, k)
        blob["x"] = np.clip(cx + rng.integers(-6, 7, k) + blob["t"] // 2000, 0, W - 1)
        blob["y"] = np.clip(cy + rng.integers(-6, 7, k), 0, H - 1)
        parts.append(blob)
    for hx, hy in [(7, 9), (800, 20), (1279, 0)]:
        k = 3000
        hot = np.zeros(k, dtype=orvane.EVENT_DTYPE)
        hot["t"] = rng.integers(0, 2_000_000, k)
        hot["x"], hot["y"] = hx, hy
        parts.append(hot)
    events = np.concatenate(parts)
    events["p"] = rng.integers(0, 2, len(events))
    events = events[np.argsort(events["t"], kind="stable")]
    path = str(tmp_path_factory.mktemp("noisy") / "noisy.raw")
    orvane.write(path, events, W, H)
    return path


def cpp_filtered(path, tmp_path, options):
    out = tmp_path / "filtered.dump"
    subprocess.run([os.environ["ORVANE_DUMP_EVENTS"], path, str(out), *options], check=True)
    return np.fromfile(out, dtype=orvane.EVENT_DTYPE)


def filter_stats(path, options):
    tool = os.environ.get("ORVANE_RAW")
    if not tool:
        pytest.skip("orvane-raw is not built")
    text = subprocess.run([tool, "filter-stats", path, *options], check=True, capture_output=True,
                          text=True).stdout
    counts = {m[0]: int(m[1]) for m in re.findall(r"^([a-z ]+?)\s+(\d+)", text, re.M)}
    hot = [tuple(int(v) for v in m) for m in re.findall(r"^hot pixel (\d+),(\d+)$", text, re.M)]
    return counts, hot


def python_calls(ev, mask):
    """Each Python function and the orvane-raw options of the same filter."""
    return [
        ("roi", lambda: filters.chain(ev, W, H, roi=(320, 180, 640, 360)), ["--roi", "320,180,640,360"]),
        ("roi alone", lambda: filters.roi(ev, 320, 180, 640, 360), ["--roi", "320,180,640,360"]),
        ("flip", lambda: filters.flip(ev, W, H, x=True, y=True), ["--flip-x", "--flip-y"]),
        ("hot pixels", lambda: filters.hot_pixels(ev, W, H, mask), ["--hot-pixels", "auto"]),
        ("refractory", lambda: filters.refractory(ev, W, H, period_us=1000), ["--refractory", "1000"]),
        ("background activity", lambda: filters.background_activity(ev, W, H), ["--baf", "10000"]),
        ("background activity N=2", lambda: filters.background_activity(ev, W, H, t_us=5000, n=2),
         ["--baf", "5000,2"]),
        ("chain", lambda: filters.chain(ev, W, H, roi=(0, 0, 1000, 700), flip_x=True, hot_pixels="auto",
                                        refractory_us=1000, baf=10000),
         ["--roi", "0,0,1000,700", "--flip-x", "--hot-pixels", "auto", "--refractory", "1000", "--baf", "10000"]),
    ]


def test_every_function_equals_the_cpp_chain_on_a_recording(noisy, tmp_path):
    with orvane.open(noisy) as rec:
        events = rec.read()
    mask = filters.learn_hot_pixels(events, W, H)
    counts, hot = filter_stats(noisy, ["--hot-pixels", "auto"])
    assert sorted((int(x), int(y)) for y, x in zip(*np.nonzero(mask))) == sorted(hot)
    assert len(hot) == 3
    for name, call, options in python_calls(events, mask):
        got = call()
        want = cpp_filtered(noisy, tmp_path, options)
        assert 0 < len(got) < len(events) or name == "flip", name
        np.testing.assert_array_equal(got, want, err_msg=name)
        counts, _ = filter_stats(noisy, options)
        assert counts["events in"] == len(events), name
        assert counts["background activity"] == len(got), name
