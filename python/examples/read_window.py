#!/usr/bin/python3
"""Opens a recording, prints its figures, reads one 33 ms window, takes the
noise out of it (the viewer's background-activity filter, orvane.filters),
draws it as the viewer does (orvane.render) and saves the frame as a PNG;
then goes over the whole recording in 1 M-event chunks.

    PYTHONPATH=build/python /usr/bin/python3 python/examples/read_window.py RECORDING [FRAME.png]
"""

import struct
import sys
import zlib

import numpy as np

import orvane


def save_png(path, rgb):
    """Writes an (H, W, 3) uint8 image as an 8-bit RGB PNG."""
    h, w, _ = rgb.shape
    rows = b"".join(b"\x00" + rgb[y].tobytes() for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 6)))
        f.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    path = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) == 3 else "frame.png"
    with orvane.open(path) as rec:
        for key, value in rec.info().items():
            if key != "header":
                print(f"{key:15s} {value}")
        middle = (rec.start_us + rec.end_us) // 2
        window = rec.read(middle, middle + 33_333)
        print(f"{len(window)} events in [{middle}, {middle + 33_333}) us, {np.count_nonzero(window['p'])} positive")
        width = rec.width or int(window["x"].max(initial=0)) + 1
        height = rec.height or int(window["y"].max(initial=0)) + 1
        kept = orvane.filters.background_activity(window, width, height, t_us=10_000, n=1)
        print(f"{len(kept)} of them pass the background-activity filter")
        save_png(out, orvane.render(kept, width, height))
        print(f"frame saved to {out}")

        rec.seek(rec.start_us)
        busiest, total = 0, 0
        for chunk in rec.chunks(1_000_000):
            total += len(chunk)
            span = int(chunk["t"][-1] - chunk["t"][0]) + 1
            busiest = max(busiest, len(chunk) * 1_000_000 // span)
        print(f"{total} events read in chunks; busiest chunk {busiest / 1e6:.1f} M events/s")


if __name__ == "__main__":
    main()
