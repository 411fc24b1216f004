"""Event camera recordings as NumPy arrays (records t <i8, x <i2, y <i2, p u1; 16 bytes)."""

from types import TracebackType
from typing import Iterator, Literal, Optional, Tuple, Type, Union

import numpy as np
import numpy.typing as npt

EVENT_DTYPE: np.dtype

class EventIterator(Iterator[npt.NDArray[np.void]]):
    """Consecutive windows or chunks of a recording."""

    def __iter__(self) -> "EventIterator": ...
    def __next__(self) -> npt.NDArray[np.void]: ...

class Recording:
    """A recording opened by orvane.open; a context manager."""

    @property
    def width(self) -> int: ...
    @property
    def height(self) -> int: ...
    @property
    def format(self) -> str: ...
    @property
    def start_us(self) -> int: ...
    @property
    def end_us(self) -> int: ...
    @property
    def event_count(self) -> int: ...
    @property
    def position_us(self) -> int: ...
    @property
    def closed(self) -> bool: ...
    def info(self) -> dict:
        """The recording's figures: path, format, encoding, width, height, times, counts, mean and peak rate, header."""
    def read(self, start_us: Optional[int] = None, end_us: Optional[int] = None) -> npt.NDArray[np.void]:
        """The events of [start_us, end_us) (the whole recording by default); valid after close()."""
    def slices(self, duration_us: int) -> EventIterator:
        """Consecutive windows of duration_us from the read position."""
    def chunks(self, n_events: int) -> EventIterator:
        """Consecutive chunks of n_events events from the read position."""
    def seek(self, t_us: int) -> bool:
        """Moves the read position to the first event at or after t_us; False beyond the last event."""
    def close(self) -> None:
        """Closes the file; arrays already read stay valid."""
    def __enter__(self) -> "Recording": ...
    def __exit__(
        self,
        exc_type: Optional[Type[BaseException]],
        exc: Optional[BaseException],
        tb: Optional[TracebackType],
    ) -> None: ...

def render(
    events: npt.NDArray[np.void],
    width: int = 1280,
    height: int = 720,
    mode: Literal["polarity", "on", "off", "time-surface", "count"] = "polarity",
    colormap: Literal["polarity", "grey", "viridis"] = "viridis",
    tau_us: int = 30000,
    signed: Optional[bool] = None,
    log: Optional[bool] = None,
) -> npt.NDArray[np.uint8]:
    """A (height, width, 3) RGB frame of the events drawn by the viewer's code in a display mode."""

Events = npt.NDArray[np.void]
Mask = npt.NDArray[np.bool_]

class _Filters:
    """orvane.filters: the viewer's filter chain on arrays of events, taken in array order.

    Each function returns the passed events (orvane.EVENT_DTYPE), or (passed, mask) with
    return_mask=True, mask True for each input event that passed."""

    @staticmethod
    def roi(
        events: Events, x: int, y: int, w: int, h: int, *, return_mask: bool = False
    ) -> Union[Events, Tuple[Events, Mask]]:
        """The events inside the rectangle (sensor coordinates)."""
    @staticmethod
    def flip(
        events: Events, width: int, height: int, x: bool = True, y: bool = False, *, return_mask: bool = False
    ) -> Union[Events, Tuple[Events, Mask]]:
        """x -> width - 1 - x, y -> height - 1 - y; events outside the sensor are dropped."""
    @staticmethod
    def hot_pixels(
        events: Events, width: int, height: int, mask: npt.NDArray[np.generic], *, return_mask: bool = False
    ) -> Union[Events, Tuple[Events, Mask]]:
        """Drops the events of the (height, width) mask's hot pixels."""
    @staticmethod
    def learn_hot_pixels(events: Events, width: int, height: int, span_us: int = 1_000_000) -> Mask:
        """The hot pixels of the first span_us: more than 10 x the mean count of fired pixels, and at least 20."""
    @staticmethod
    def refractory(
        events: Events, width: int, height: int, period_us: int = 1000, *, return_mask: bool = False
    ) -> Union[Events, Tuple[Events, Mask]]:
        """Passes an event when its pixel's last passed event lies more than period_us before it."""
    @staticmethod
    def background_activity(
        events: Events, width: int, height: int, t_us: int = 10000, n: int = 1, *, return_mask: bool = False
    ) -> Union[Events, Tuple[Events, Mask]]:
        """Passes an event when at least n of its 8 neighbours had an event within t_us before it."""
    @staticmethod
    def chain(
        events: Events,
        width: int,
        height: int,
        roi: Optional[Tuple[int, int, int, int]] = None,
        flip_x: bool = False,
        flip_y: bool = False,
        hot_pixels: Union[None, Literal["auto"], npt.NDArray[np.generic]] = None,
        refractory_us: Optional[int] = None,
        baf: Union[None, int, Tuple[int, int]] = None,
        *,
        return_mask: bool = False,
    ) -> Union[Events, Tuple[Events, Mask]]:
        """The whole chain in the viewer's order: region, flips, hot pixels, refractory, background activity."""

filters: _Filters

def open(path: str, stream: Optional[int] = None) -> Recording:
    """Opens a recording of any format the viewer reads, chosen by the file's content."""

def write(path: str, events: npt.NDArray[np.void], width: int, height: int, format: Optional[str] = None) -> None:
    """Writes events (fields t, x, y, p, time order) as evt3, aedat4, dat, hdf5, npy or csv."""
