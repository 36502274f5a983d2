#!/usr/bin/env python3
"""Loading speed of generated N-Triples and Turtle: ours against pyoxigraph, in one run.

Ours: bench_load --load (load_file + build_graph: Turtle read whole, then the parallel
road; N-Triples streamed through the reader), with N threads on N CPUs of their own
(CPU affinity), the best of --rounds runs.
pyoxigraph: parse() consumed in Python, Store().load() and Store().bulk_load() into
an in-memory store. Every measurement runs in its own process so that its peak RSS
is its own. Needs a build with -DSHACL_BENCH=ON and pyoxigraph importable by the
Python given with --python (a venv: python3 -m venv /tmp/ox && /tmp/ox/bin/pip install
pyoxigraph).

    bench/load_vs_pyoxigraph.py --binary build/bench/bench/bench_load --mb 50 \
        --python /tmp/ox/bin/python
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

PYOXIGRAPH_PROGRAM = r"""
import json, resource, sys, time
import pyoxigraph as ox
path, fmt, mode, repeat = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
rdf_format = {"nt": ox.RdfFormat.N_TRIPLES, "ttl": ox.RdfFormat.TURTLE}[fmt]
best, count = 1e30, 0
for _ in range(repeat):
    start = time.perf_counter()
    if mode == "parse":
        count = sum(1 for _ in ox.parse(path=path, format=rdf_format, base_iri="file:///bench/data"))
    else:
        store = ox.Store()
        getattr(store, mode)(path=path, format=rdf_format, base_iri="file:///bench/data")
        count = len(store)
        del store
    best = min(best, time.perf_counter() - start)
rss = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
print(json.dumps({"triples": count, "seconds": best, "peak_rss_mb": rss}))
"""


def run_json(command, cpus=None):
    """Runs a command that prints a JSON line last; with `cpus`, on those CPUs alone."""
    pin = (lambda: os.sched_setaffinity(0, cpus)) if cpus else None
    out = subprocess.run(command, check=True, capture_output=True, text=True,
                         preexec_fn=pin).stdout
    return json.loads(out.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="path of bench_load")
    parser.add_argument("--mb", type=int, default=50, help="size of each generated file")
    parser.add_argument("--python", default=sys.executable, help="a Python with pyoxigraph")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--threads", default="1,2,4,%d" % os.cpu_count())
    parser.add_argument("--rounds", type=int, default=1,
                        help="runs of each of our loads, one thread count after the other in "
                             "each round; the best counts (a shared machine's noise only slows)")
    parser.add_argument("--workdir", default=None)
    parser.add_argument("--pyoxigraph-modes", default="parse,load,bulk_load",
                        help="which pyoxigraph loaders to run (the store loads of a 500 MB file "
                             "need several GB of memory)")
    args = parser.parse_args()

    workdir = args.workdir or tempfile.mkdtemp(prefix="bench_load_")
    files = {}
    for fmt in ("nt", "ttl"):
        path = os.path.join(workdir, "data.%s" % fmt)
        if not os.path.exists(path):
            subprocess.run([args.binary, "--generate=" + path, "--format=" + fmt,
                            "--mb=%d" % args.mb], check=True)
        files[fmt] = path

    rows = []
    for fmt, path in files.items():
        size = os.path.getsize(path)
        thread_counts = [1] if fmt == "nt" else sorted({int(t) for t in args.threads.split(",")})
        # N threads run on the first N CPUs this process may use: "on N cores".
        cpus = sorted(os.sched_getaffinity(0))
        best = {}
        for _ in range(args.rounds):
            for threads in thread_counts:
                r = run_json([args.binary, "--load=" + path, "--threads=%d" % threads,
                              "--repeat=%d" % args.repeat], cpus[:threads])
                if threads not in best or r["seconds"] < best[threads]["seconds"]:
                    best[threads] = r
        single = best[thread_counts[0]]["seconds"]
        for threads in thread_counts:
            r = best[threads]
            rows.append((fmt, "ours, %d thread%s" % (threads, "s" if threads > 1 else ""), size, r,
                         single / r["seconds"]))
        for mode in args.pyoxigraph_modes.split(","):
            try:
                r = run_json([args.python, "-c", PYOXIGRAPH_PROGRAM, path, fmt, mode,
                              str(args.repeat)])
            except subprocess.CalledProcessError as e:
                print("pyoxigraph %s failed: %s" % (mode, e.stderr.strip()), file=sys.stderr)
                continue
            rows.append((fmt, "pyoxigraph " + mode, size, r, None))

    print("%-5s %-22s %10s %9s %8s %9s %12s %8s" % (
        "file", "loader", "triples", "seconds", "MB/s", "peak MB", "MB/M triples", "speed-up"))
    for fmt, name, size, r, speedup in rows:
        mb_s = size / r["seconds"] / 1e6
        per_million = r["peak_rss_mb"] / (r["triples"] / 1e6)
        print("%-5s %-22s %10d %9.3f %8.1f %9.1f %12.1f %8s" % (
            fmt, name, r["triples"], r["seconds"], mb_s, r["peak_rss_mb"], per_million,
            "%.2fx" % speedup if speedup else ""))


if __name__ == "__main__":
    main()
