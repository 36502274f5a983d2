#!/usr/bin/env python3
"""The cost of a large report and the cost per triple as the data grows.

Runs bench_validate_file (a build with -DSHACL_BENCH=ON), one process per measurement, on the
people-and-organisations data of bench/generate.py:

- the large-report case: bench/large_report_shapes.ttl, which gives about one result per triple,
  with the report graph made and written as Turtle (--turtle);
- the scaling case: the generator's core shapes at each size given.

Each case runs on one core (CPU affinity of the first CPU, the run planned for one thread) and on
all cores; cases and core counts are interleaved round after round, and each keeps its median
time per phase. Prints a Markdown table of the phases, peak RSS, and the ratios the figures are
read by.

    bench/report_cost.py --binary build/bench/bench/bench_validate_file --data /tmp/data \\
        --triples 1M 10M 30M --rounds 3
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LARGE_SHAPES = os.path.join(ROOT, "bench", "large_report_shapes.ttl")
PHASES = ("load_s", "produce_s", "order_s", "records_s", "plan_s", "validate_s", "graph_s",
          "turtle_s")


def generate(data_dir, size):
    """The data file of `size` (and the core shapes), generated when missing."""
    os.makedirs(data_dir, exist_ok=True)
    data = os.path.join(data_dir, f"data-{size}.ttl")
    shapes = os.path.join(data_dir, "core-shapes.ttl")
    if not os.path.exists(data) or not os.path.exists(shapes):
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "generate.py"), "--triples",
                        size, "--out", data, "--shapes", shapes], check=True)
    with open(data + ".meta.json") as meta:
        triples = json.load(meta)["triples"]
    return data, shapes, triples


def measure(binary, shapes, data, one_core, turtle):
    """One run: its JSON line and its peak RSS in MB."""
    command = [binary, shapes, data]
    if one_core:
        command = ["taskset", "-c", str(min(os.sched_getaffinity(0)))] + command + ["--threads=1"]
    if turtle:
        command.append("--turtle")
    process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    out = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        raise SystemExit(f"{' '.join(command)} failed ({status})")
    row = json.loads(out)
    row["peak_mb"] = usage.ru_maxrss / 1024
    return row


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "bench", "bench",
                                                         "bench_validate_file"))
    parser.add_argument("--data", default=os.path.join(ROOT, "bench", "out"))
    parser.add_argument("--triples", nargs="+", default=["1M", "10M", "30M"])
    parser.add_argument("--large", default="1M", help="size of the large-report case")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    cases = []  # (name, size, shapes, data, triples, turtle)
    data, core_shapes, triples = generate(args.data, args.large)
    cases.append(("large report", args.large, LARGE_SHAPES, data, triples, True))
    for size in args.triples:
        data, core_shapes, triples = generate(args.data, size)
        cases.append(("core shapes", size, core_shapes, data, triples, False))
    runs = {}
    for _ in range(args.rounds):
        for case in cases:
            name, size, shapes, data, triples, turtle = case
            for one_core in (True, False):
                row = measure(args.binary, shapes, data, one_core, turtle)
                runs.setdefault((name, size, one_core), []).append(row)

    def median(key, field):
        return statistics.median(r.get(field, 0.0) for r in runs[key])

    print("| case | triples | cores | results | " + " | ".join(PHASES) +
          " | total s | us/triple | peak MB |")
    print("|---|---:|---|---:|" + "---:|" * (len(PHASES) + 3))
    for name, size, _, _, triples, _ in cases:
        for one_core in (True, False):
            key = (name, size, one_core)
            total = median(key, "load_s") + median(key, "validate_s")
            cells = [f"{median(key, p):.3f}" for p in PHASES]
            print(f"| {name} | {triples:,} | {'1' if one_core else 'all'} | "
                  f"{runs[key][0]['results']:,} | " + " | ".join(cells) +
                  f" | {total:.2f} | {total / triples * 1e6:.3f} | {median(key, 'peak_mb'):,.0f} |")

    print()
    large = ("large report", args.large)
    core = ("core shapes", args.large)
    if (*core, True) in runs:
        def whole(key):
            return median(key, "load_s") + median(key, "validate_s")
        print(f"- large report / core shapes, whole run (load and validation) on one core at "
              f"{args.large}: {whole((*large, True)) / whole((*core, True)):.2f}x; validation "
              f"alone {median((*large, True), 'validate_s') / median((*core, True), 'validate_s'):.2f}x")
    one, every = median((*large, True), "validate_s"), median((*large, False), "validate_s")
    print(f"- large report, validation on one core / on all cores: {one / every:.2f}x")
    print(f"- large report, graph and Turtle on one core: "
          f"{median((*large, True), 'graph_s') + median((*large, True), 'turtle_s'):.2f} s")
    sizes = [c[1] for c in cases if c[0] == "core shapes"]
    if len(sizes) > 1:
        def per_triple(size, fields=("load_s", "validate_s")):
            key = ("core shapes", size, True)
            triples = next(c[4] for c in cases if c[0] == "core shapes" and c[1] == size)
            return sum(median(key, field) for field in fields) / triples
        def growth(fields=("load_s", "validate_s")):
            return per_triple(sizes[-1], fields) / per_triple(sizes[0], fields)
        print(f"- core shapes, whole run per triple on one core, {sizes[-1]} / {sizes[0]}: "
              f"{growth():.2f}x (load {growth(('load_s',)):.2f}x, validation "
              f"{growth(('validate_s',)):.2f}x)")


if __name__ == "__main__":
    main()
