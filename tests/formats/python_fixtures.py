#!/usr/bin/env python3
"""Independent writers and readers for the format tests, with Debian's
python3-numpy, python3-h5py and python3-lz4.

  python_fixtures.py write DIR
      writes NumPy and HDF5 files in the layouts Python tools of the field
      use, each with NAME.expected beside it: one "t x y p" line per event
      (times in microseconds, polarity 0/1).
  python_fixtures.py decode-aedat4 FILE OUT
      walks the packets of an AEDAT 4 file written with LZ4 (or none),
      decompresses each with python-lz4 and decodes the event structs by
      hand, writing the events to OUT as above.
"""
import os
import struct
import sys

import numpy as np


def events(n=2000, seed=3, start=1000):
    rng = np.random.default_rng(seed)
    t = start + np.cumsum(rng.integers(0, 40, n))
    x = rng.integers(0, 346, n)
    y = rng.integers(0, 260, n)
    p = rng.integers(0, 2, n)
    return t.astype(np.int64), x, y, p


def expect(path, t, x, y, p):
    with open(path + ".expected", "w") as f:
        for row in zip(t, x, y, p):
            f.write("%d %d %d %d\n" % tuple(int(v) for v in row))


def write(folder):
    import h5py

    t, x, y, p = events()
    # NumPy: the padded 16-byte record of raw-file readers.
    a = np.zeros(len(t), dtype=[("t", "<i8"), ("x", "<i2"), ("y", "<i2"), ("p", "u1"), ("", "V3")])
    a["t"], a["x"], a["y"], a["p"] = t, x, y, p
    np.save(os.path.join(folder, "padded16.npy"), a)
    expect(os.path.join(folder, "padded16.npy"), t, x, y, p)
    # NumPy: the packed 13-byte record of dataset libraries, bool polarity.
    b = np.zeros(len(t), dtype=np.dtype([("x", "<i2"), ("y", "<i2"), ("p", "?"), ("t", "<i8")], align=False))
    b["t"], b["x"], b["y"], b["p"] = t, x, y, p.astype(bool)
    np.save(os.path.join(folder, "packed13.npy"), b)
    expect(os.path.join(folder, "packed13.npy"), t, x, y, p)
    # NumPy: big-endian fields in another order.
    c = np.zeros(len(t), dtype=[("p", "i1"), ("y", ">u2"), ("x", ">u2"), ("t", ">i8")])
    c["t"], c["x"], c["y"], c["p"] = t, x, y, np.where(p > 0, 1, -1)
    np.save(os.path.join(folder, "bigendian.npy"), c)
    expect(os.path.join(folder, "bigendian.npy"), t, x, y, p)
    # NumPy: an N x 4 int64 matrix t, x, y, p, Fortran order.
    m = np.asfortranarray(np.stack([t, x, y, p], axis=1).astype(np.int64))
    np.save(os.path.join(folder, "matrix.npy"), m)
    expect(os.path.join(folder, "matrix.npy"), t, x, y, p)

    # HDF5: separate datasets with t_offset and ms_to_idx, gzip and chunks.
    path = os.path.join(folder, "columns.h5")
    with h5py.File(path, "w") as f:
        offset = int(t[0])
        g = f.create_group("events")
        g.create_dataset("x", data=x.astype(np.uint16), chunks=True, compression="gzip")
        g.create_dataset("y", data=y.astype(np.uint16), chunks=True, compression="gzip")
        g.create_dataset("t", data=(t - offset).astype(np.int64), chunks=True, compression="gzip")
        g.create_dataset("p", data=p.astype(np.uint8), chunks=True, compression="gzip")
        f.create_dataset("t_offset", data=np.int64(offset))
        ms = np.searchsorted(t - offset, np.arange(0, (int(t[-1]) - offset) // 1000 + 1) * 1000)
        f.create_dataset("ms_to_idx", data=ms.astype(np.uint64))
    expect(path, t, x, y, p)
    # HDF5: xs/ys/ts/ps with times in seconds and bool polarities.
    path = os.path.join(folder, "seconds.h5")
    ts = t / 1e6
    with h5py.File(path, "w") as f:
        f.create_dataset("events/xs", data=x.astype(np.int16))
        f.create_dataset("events/ys", data=y.astype(np.int16))
        f.create_dataset("events/ts", data=ts)
        f.create_dataset("events/ps", data=p.astype(bool))
    expect(path, np.rint(ts * 1e6).astype(np.int64), x, y, p)
    # HDF5: one N x 4 matrix t, x, y, p.
    path = os.path.join(folder, "matrix.h5")
    with h5py.File(path, "w") as f:
        f.create_dataset("events", data=np.stack([t, x, y, p], axis=1).astype(np.int64))
    expect(path, t, x, y, p)
    # HDF5: compound CD records.
    path = os.path.join(folder, "compound.h5")
    rec = np.zeros(len(t), dtype=[("x", "<u2"), ("y", "<u2"), ("p", "<i2"), ("t", "<i8")])
    rec["x"], rec["y"], rec["p"], rec["t"] = x, y, p, t
    with h5py.File(path, "w") as f:
        f.create_dataset("CD/events", data=rec, chunks=True, compression="gzip")
    expect(path, t, x, y, p)


def decode_aedat4(path, out):
    import lz4.frame

    data = open(path, "rb").read()
    assert data[:14] == b"#!AER-DAT4.0\r\n"
    (h,) = struct.unpack_from("<I", data, 14)
    header = data[18:18 + h]
    # IOHeader: root table, vtable slots compression (0), dataTablePosition (1).
    root = struct.unpack_from("<I", header, 0)[0]
    vt = root - struct.unpack_from("<i", header, root)[0]
    vlen = struct.unpack_from("<H", header, vt)[0]
    slots = [struct.unpack_from("<H", header, vt + 4 + 2 * i)[0] for i in range((vlen - 4) // 2)]
    compression = struct.unpack_from("<i", header, root + slots[0])[0] if slots and slots[0] else 0
    table = struct.unpack_from("<q", header, root + slots[1])[0] if len(slots) > 1 and slots[1] else -1
    end = table if table >= 0 else len(data)
    at = 18 + h
    rows = []
    while at + 8 <= end:
        stream, size = struct.unpack_from("<ii", data, at)
        payload = data[at + 8:at + 8 + size]
        at += 8 + size
        if compression in (1, 2):
            payload = lz4.frame.decompress(payload)
        elif compression != 0:
            raise SystemExit("only LZ4 and uncompressed files are decoded here")
        buf = payload[4:]  # after the size prefix
        assert buf[4:8] == b"EVTS"
        root = struct.unpack_from("<I", buf, 0)[0]
        vt = root - struct.unpack_from("<i", buf, root)[0]
        field = struct.unpack_from("<H", buf, vt + 4)[0]
        vec = root + field + struct.unpack_from("<I", buf, root + field)[0]
        (n,) = struct.unpack_from("<I", buf, vec)
        for i in range(n):
            ts, x, y, pol = struct.unpack_from("<qhh?", buf, vec + 4 + 16 * i)
            rows.append((ts, x, y, int(pol)))
    with open(out, "w") as f:
        for r in rows:
            f.write("%d %d %d %d\n" % r)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2])
    elif sys.argv[1] == "decode-aedat4":
        decode_aedat4(sys.argv[2], sys.argv[3])
    else:
        raise SystemExit(__doc__)
