#!/usr/bin/python3
"""Read rates of the orvane Python module: the whole recording with read(),
1 M-event chunks and 33,333 us slices, in M events/s, and the peak memory
of the whole read next to the array's own size.

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_python.py [--file RECORDING]
        [--events N] [--rate EV_PER_S] [--raw-tool build/tools/orvane-raw]

Without --file, a raw EVT 3.0 recording of --events events (200 M by default)
is made by orvane-raw generate in the temporary folder and kept there for the
next run. Each measure runs in a process of its own, so that its peak memory
is its own; the file is read once (into the page cache) and opened (its index
made) before the clock starts.
The first line is no read: the rate at which the machine gives a process
fresh memory (a NumPy array of the same size written once), the bound of any
first read into new memory. Prints figures only: rates depend on the machine and are no pass or fail.
The rate per CPU second (all threads of the process) is the steadier figure
on a machine shared with other work.
"""

import argparse
import json
import os
import resource
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.join(os.path.dirname(HERE), "build")


def rss_mb():
    """Resident memory now, MB."""
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 2**20


def measure(path, what):
    """One measure in this process; returns its figures."""
    import numpy  # noqa: F401  (loaded before the baseline)

    import orvane

    rec = orvane.open(path)
    if what == "reread":
        rec.read()  # dropped at once: its memory goes back to the recording's pool
    base = rss_mb()
    start = time.perf_counter()
    cpu = time.process_time()
    events = 0
    array_mb = 0.0
    if what == "touch":
        import numpy as np

        ev = np.empty(rec.event_count, dtype=orvane.EVENT_DTYPE)
        ev.view(np.int64)[:] = 0  # every page written once
        events = len(ev)
    elif what in ("read", "reread"):
        ev = rec.read()
        events = len(ev)
        array_mb = ev.nbytes / 2**20
    elif what == "chunks":
        for c in rec.chunks(1_000_000):
            events += len(c)
    elif what == "slices":
        for s in rec.slices(33_333):
            events += len(s)
    seconds = time.perf_counter() - start
    cpu = time.process_time() - cpu
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024  # KB on Linux
    return {
        "what": what,
        "events": events,
        "seconds": seconds,
        "rate": events / seconds / 1e6,
        "cpu_rate": events / cpu / 1e6 if cpu > 0 else 0.0,
        "array_mb": array_mb,
        "peak_over_base_mb": peak - base,
    }


def generate(args):
    folder = os.path.join(tempfile.gettempdir(), "orvane-bench-python")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"generated-{args.events}.raw")
    if not os.path.exists(path):
        seconds = args.events / args.rate
        print(f"generating {args.events / 1e6:.0f} M events ({seconds:g} s at {args.rate / 1e6:g} M/s) in {path}")
        subprocess.run(
            [args.raw_tool, "generate", path + ".part", "--seconds", f"{seconds:g}", "--rate", str(args.rate)],
            check=True,
            stdout=subprocess.DEVNULL,
        )
        os.rename(path + ".part", path)
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--file", help="recording to read (any format); default: a generated raw file")
    parser.add_argument("--events", type=int, default=200_000_000, help="events of the generated file")
    parser.add_argument("--rate", type=int, default=10_000_000, help="events per second of the generated file")
    parser.add_argument("--raw-tool", default=os.path.join(BUILD, "tools", "orvane-raw"))
    parser.add_argument("--measure", choices=["touch", "read", "reread", "chunks", "slices"], help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.measure:
        print(json.dumps(measure(args.file, args.measure)))
        return

    path = args.file or generate(args)
    import orvane

    # The file once through the page cache: the figures are the module's, not the disk's.
    with open(path, "rb") as f:
        while f.read(64 << 20):
            pass

    t0 = time.perf_counter()
    with orvane.open(path) as rec:  # makes the index (kept in the index cache)
        print(f"{path}: {rec.format}, {rec.event_count / 1e6:.1f} M events, {rec.width} x {rec.height}, "
              f"opened in {time.perf_counter() - t0:.2f} s")
    labels = {
        "touch": "fresh memory: NumPy array filled",
        "read": "read() of the whole recording",
        "reread": "read() again (memory reused)",
        "chunks": "chunks(1_000_000)",
        "slices": "slices(33_333)",
    }
    for what in ("touch", "read", "reread", "chunks", "slices"):
        out = subprocess.run(
            [sys.executable, os.path.abspath(__file__), "--file", path, "--measure", what],
            check=True,
            capture_output=True,
            text=True,
        ).stdout
        r = json.loads(out.strip().splitlines()[-1])
        line = (
            f"{labels[what]:32s} {r['rate']:7.1f} M events/s  ({r['events'] / 1e6:.1f} M events in "
            f"{r['seconds']:.2f} s; {r['cpu_rate']:.1f} M events per CPU second)"
        )
        if what == "read":
            line += (f"; peak memory {r['peak_over_base_mb']:.0f} MB over the open recording, "
                     f"array {r['array_mb']:.0f} MB ({r['peak_over_base_mb'] - r['array_mb']:+.0f} MB)")
        print(line, flush=True)


if __name__ == "__main__":
    main()
