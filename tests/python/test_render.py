"""orvane.render draws events as the viewer does."""

import numpy as np
import pytest

import orvane
from conftest import make_events

BACKGROUND = (0x70, 0x70, 0x70)
COLOURS = {0: (0x33, 0x3D, 0x40), 1: (0xB4, 0xBC, 0xBF)}  # RGB of off and on events


def expected_frame(ev, width, height):
    frame = np.empty((height, width, 3), dtype=np.uint8)
    frame[:] = BACKGROUND
    for e in ev:  # in order: the later event at a pixel wins
        if e["x"] < width and e["y"] < height:
            frame[e["y"], e["x"]] = COLOURS[int(e["p"] != 0)]
    return frame


@pytest.mark.parametrize("width, height", [(1280, 720), (320, 240), (1500, 800)])
def test_render_draws_the_viewers_colours_later_events_over_earlier(width, height):
    ev = make_events(20_000, seed=3)
    ev["x"] = np.random.default_rng(4).integers(0, 1400, len(ev))  # some beyond the frame
    ev["y"] = np.random.default_rng(5).integers(0, 750, len(ev))
    ev["p"][::7] = 5  # any non-zero polarity is "on"
    frame = orvane.render(ev, width, height)
    assert frame.shape == (height, width, 3) and frame.dtype == np.uint8
    np.testing.assert_array_equal(frame, expected_frame(ev, width, height))


def test_render_of_no_events_is_the_background():
    frame = orvane.render(np.zeros(0, dtype=orvane.EVENT_DTYPE))
    assert frame.shape == (720, 1280, 3)
    assert np.all(frame == BACKGROUND)
