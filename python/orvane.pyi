"""Event camera recordings as NumPy arrays (records t <i8, x <i2, y <i2, p u1; 16 bytes)."""

from types import TracebackType
from typing import Iterator, Optional, Type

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
        """The recording's figures: path, format, encoding, width, height, times, counts, header."""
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

def render(events: npt.NDArray[np.void], width: int = 1280, height: int = 720) -> npt.NDArray[np.uint8]:
    """A (height, width, 3) RGB frame of the events as the viewer draws them."""

def open(path: str, stream: Optional[int] = None) -> Recording:
    """Opens a recording of any format the viewer reads, chosen by the file's content."""

def write(path: str, events: npt.NDArray[np.void], width: int, height: int, format: Optional[str] = None) -> None:
    """Writes events (fields t, x, y, p, time order) as evt3, aedat4, dat, hdf5, npy or csv."""
