#!/usr/bin/env python3
"""Loading on 1, 2, 4 and 8 cores: load_file + build_graph of generated Turtle and N-Triples.

Each measurement is one process of `bench_load --load` pinned to the first N CPUs (CPU
affinity), so that its peak RSS is its own. The core counts of one file run interleaved,
round after round, and each keeps its best time, so that load from other work on the
machine hits them alike; the spread between a setting's best and worst round shows how
noisy the machine was. Files come from `bench_load --generate --triples=N`.

"CPU s" is the process's user + system time in its best round, minimum over the rounds in
"min CPU s"; "calling thread s" the CPU time of the thread that called load_file in its best
round: far less sensitive to other work on the machine than wall time. Given several
binaries (say, before and after a change), their runs interleave as well, and each row
names its binary.

    bench/load_scaling.py --binary build/release/bench/bench_load --data /tmp/data \\
        --triples 1000000 10000000 30000000 --rounds 3
"""
import argparse
import json
import os
import resource
import subprocess
import sys

FORMATS = {"ttl": "ttl", "nt": "nt", "ttl-labelled": "ttl"}


def generate(binary, path, fmt, triples):
    if not os.path.exists(path):
        subprocess.run([binary, f"--generate={path}", f"--format={fmt}", f"--triples={triples}"],
                       check=True)


def load(binary, path, cores):
    def pin():
        os.sched_setaffinity(0, set(range(cores)))
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run([binary, f"--load={path}", f"--threads={cores}", "--repeat=1"],
                         check=True, capture_output=True, text=True, preexec_fn=pin).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = json.loads(out.strip().splitlines()[-1])
    result["cpu"] = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True, nargs="+")
    parser.add_argument("--data", required=True)
    parser.add_argument("--triples", type=int, nargs="+", default=[1000000, 10000000])
    parser.add_argument("--formats", nargs="+", default=["ttl", "nt", "ttl-labelled"])
    parser.add_argument("--cores", type=int, nargs="+", default=[1, 2, 4, 8])
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    os.makedirs(args.data, exist_ok=True)
    print(f"load average before: {os.getloadavg()[0]:.1f}")
    several = len(args.binary) > 1
    print("| triples | file |" + (" binary |" if several else "") + " cores | best s | worst s |"
          " speed-up | CPU s | min CPU s | calling thread s | peak MB | bytes/triple |")
    print("|---:|---|" + ("---|" if several else "") + "---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for triples in args.triples:
        for fmt in args.formats:
            path = os.path.join(args.data, f"{fmt}-{triples}.{FORMATS[fmt]}")
            generate(args.binary[0], path, fmt, triples)
            runs = {(b, cores): [] for b in args.binary for cores in args.cores}
            for _ in range(args.rounds):
                for cores in args.cores:
                    for b in args.binary:
                        runs[b, cores].append(load(b, path, cores))
            for b in args.binary:
                one = min(r["seconds"] for r in runs[b, args.cores[0]])
                for cores in args.cores:
                    rounds = runs[b, cores]
                    best = min(rounds, key=lambda r: r["seconds"])
                    worst = max(r["seconds"] for r in rounds)
                    peak = min(r["peak_rss_mb"] for r in rounds)
                    name = f" {b} |" if several else ""
                    # The calling thread's CPU time in the best round, when the binary tells.
                    calling = (f"{best['calling_thread_cpu_s']:.2f}"
                               if "calling_thread_cpu_s" in best else "-")
                    print(f"| {best['triples']:,} | {fmt} |{name} {cores} | {best['seconds']:.2f} | "
                          f"{worst:.2f} | {one / best['seconds']:.2f}x | {best['cpu']:.2f} | "
                          f"{min(r['cpu'] for r in rounds):.2f} | {calling} | {peak:.0f} | "
                          f"{peak * 1048576 / best['triples']:.0f} |", flush=True)
    print(f"load average after: {os.getloadavg()[0]:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
