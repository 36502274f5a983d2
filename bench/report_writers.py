#!/usr/bin/env python3
"""The cost of writing a large report in each syntax, from Python.

Validates the data against bench/large_report_shapes.ttl (about one result per triple), makes
the report graph (a first `report.serialize("turtle")`, not timed), then times
`report.serialize(syntax)` once per syntax. Each round runs one process per module given (a
build's python directory, so that two builds can be compared), on one CPU (the first of this
process's affinity) or, with --all-cpus, on every CPU; modules are interleaved round after round, and each
figure is the median of the rounds. Prints a Markdown table: seconds per syntax, megabytes of
text, the peak RSS of the process, and each syntax's time against Turtle's.

    bench/report_writers.py --data /tmp/data/data-1M.ttl --rounds 3 [--all-cpus] \\
        --module build/release/python [--module OTHER/python]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LARGE_SHAPES = os.path.join(ROOT, "bench", "large_report_shapes.ttl")
SYNTAXES = ("turtle", "ntriples", "rdfxml", "jsonld")

# Run in the child process: one JSON line of seconds and megabytes per syntax, and the peak RSS.
CHILD = """
import json, resource, sys, time, shacl
shapes = shacl.Shapes.from_file(sys.argv[1])
report = shapes.validate_file(sys.argv[2])
report.serialize("turtle")
row = {"results": len(report)}
for syntax in sys.argv[3:]:
    start = time.perf_counter()
    text = report.serialize(syntax)
    row[syntax + "_s"] = time.perf_counter() - start
    row[syntax + "_mb"] = len(text) / 1e6
    del text
row["peak_mb"] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
print(json.dumps(row))
"""


def measure(module, data, all_cpus):
    command = [sys.executable, "-c", CHILD, LARGE_SHAPES, data, *SYNTAXES]
    if not all_cpus:
        command = ["taskset", "-c", str(min(os.sched_getaffinity(0)))] + command
    env = dict(os.environ, PYTHONPATH=os.path.abspath(module))
    out = subprocess.run(command, env=env, check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, help="a data file of bench/generate.py")
    parser.add_argument("--module", action="append", required=True,
                        help="a directory holding the shacl module (repeat to compare builds)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--all-cpus", action="store_true", help="run on every CPU, not one")
    args = parser.parse_args()
    rows = {module: [] for module in args.module}
    for _ in range(args.rounds):
        for module in args.module:
            rows[module].append(measure(module, args.data, args.all_cpus))
    print("| module | results | " + " | ".join(f"{s} s" for s in SYNTAXES) + " | " +
          " | ".join(f"{s} MB" for s in SYNTAXES) + " | peak MB | " +
          " | ".join(f"{s} / turtle" for s in SYNTAXES[1:]) + " |")
    print("|---|---:|" + "---:|" * (2 * len(SYNTAXES) + len(SYNTAXES)))
    for module, runs in rows.items():
        median = {key: statistics.median(run[key] for run in runs) for key in runs[0]}
        seconds = [median[s + "_s"] for s in SYNTAXES]
        print(f"| {module} | {median['results']:,.0f} | " +
              " | ".join(f"{t:.3f}" for t in seconds) + " | " +
              " | ".join(f"{median[s + '_mb']:.0f}" for s in SYNTAXES) +
              f" | {median['peak_mb']:,.0f} | " +
              " | ".join(f"{t / seconds[0]:.2f}" for t in seconds[1:]) + " |")


if __name__ == "__main__":
    main()
