#!/usr/bin/env python3
"""How many threads a load keeps busy, slice by slice of its wall time.

Samples `bench_load --load` with perf (CPU clock, every thread) and counts, for each slice
of wall time, the samples of every thread: busy threads = samples / (frequency * slice).
Each row also names the step most of the slice's samples fall in (the steps of
load_phases.py) on the calling thread and on the workers, so the gaps can be told apart:
the read of the file, the start, the windows' steps, the graph build at the end.

    bench/load_timeline.py --binary build/bench/bench/bench_load \\
        --file /tmp/data/ttl-10000000.ttl --cores 8 --slice-ms 50
"""
import collections
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from load_phases import load_arguments, step_of  # noqa: E402


def record(binary, path, cores, frequency, data):
    command = ["perf", "record", "-q", "-F", str(frequency), "-e", "cpu-clock", "-o", data,
               "--", binary, f"--load={path}", f"--threads={cores}", "--repeat=1"]
    run = subprocess.run(command, check=True, capture_output=True, text=True,
                         preexec_fn=lambda: os.sched_setaffinity(0, set(range(cores))))
    return run.stdout.strip().splitlines()[-1]


def samples(data):
    """(time s, calling thread?, symbol) of every sample."""
    script = subprocess.run(["perf", "script", "-i", data, "-F", "pid,tid,time,ip,sym",
                             "--demangle"], check=True, capture_output=True, text=True).stdout
    out = []
    for line in script.splitlines():
        match = re.match(r"\s*(\d+)/(\d+)\s+([0-9.]+):\s+[0-9a-f]+\s+(.*)", line)
        if match:
            pid, tid, time, symbol = match.groups()
            out.append((float(time), pid == tid, symbol))
    return out


def main():
    parser = load_arguments(999)
    parser.add_argument("--slice-ms", type=float, default=50.0)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "perf.data")
        summary = record(args.binary, args.file, args.cores, args.frequency, data)
        taken = samples(data)
    print(summary)
    if not taken:
        return 1
    start = min(t for t, _, _ in taken)
    width = args.slice_ms / 1000.0
    per_slice = collections.defaultdict(lambda: [0, 0, collections.Counter(),
                                                 collections.Counter()])
    for time, calling, symbol in taken:
        row = per_slice[int((time - start) / width)]
        row[0 if calling else 1] += 1
        row[2 if calling else 3][step_of(symbol)] += 1
    full = args.frequency * width
    print(f"| from ms | busy threads | calling thread | workers | calling thread's step | "
          f"workers' step |")
    print("|---:|---:|---:|---:|---|---|")
    total = 0
    for k in range(max(per_slice) + 1):
        calling, workers, calling_steps, worker_steps = per_slice.get(
            k, [0, 0, collections.Counter(), collections.Counter()])
        total += calling + workers
        top = lambda c: ", ".join(f"{s} {n * 100 // max(1, sum(c.values()))}%"
                                  for s, n in c.most_common(2))
        print(f"| {k * args.slice_ms:.0f} | {(calling + workers) / full:.1f} | "
              f"{calling / full:.2f} | {workers / full:.1f} | {top(calling_steps)} | "
              f"{top(worker_steps)} |")
    span = (max(per_slice) + 1) * width
    print(f"average busy threads over {span:.2f} s: {total / args.frequency / span:.2f}")
    print()
    print_phases(taken, start, args.frequency)
    return 0


def print_phases(taken, start, frequency):
    """Busy threads in the stretches of a load, told apart by the first sample of a step on
    any thread: the read (until the first parse), the windows (until the graph build), the
    graph build (until its last sample), and what follows it (freeing, exit)."""
    def first(step):
        times = [t for t, _, symbol in taken if step_of(symbol) == step]
        return min(times) if times else None
    end = max(t for t, _, _ in taken)
    graph = [t for t, _, symbol in taken if step_of(symbol) == "graph build"]
    bounds = [("start and read", start), ("windows", first("parse")),
              ("graph build", min(graph) if graph else None),
              ("after the graph build", max(graph) if graph else None), ("", end)]
    bounds = [(name, t) for name, t in bounds if t is not None]
    print("| stretch | s | busy threads | calling thread |")
    print("|---|---:|---:|---:|")
    for (name, low), (_, high) in zip(bounds, bounds[1:]):
        inside = [calling for t, calling, _ in taken if low <= t < high]
        seconds = max(high - low, 1e-9)
        print(f"| {name} | {seconds:.3f} | {len(inside) / frequency / seconds:.1f} | "
              f"{sum(inside) / frequency / seconds:.2f} |")


if __name__ == "__main__":
    sys.exit(main())
