#!/usr/bin/env python3
"""Loading on 1, 2, 4 and 8 cores: load_file + build_graph of generated Turtle and N-Triples.

Each measurement is one process of `bench_load --load` pinned to the first N CPUs (CPU
affinity), so that its peak RSS is its own. The core counts of one file run interleaved,
round after round, and each keeps its best time, so that load from other work on the
machine hits them alike; the spread between a setting's best and worst round shows how
noisy the machine was. Files come from `bench_load --generate --triples=N`.

    bench/load_scaling.py --binary build/release/bench/bench_load --data /tmp/data \\
        --triples 1000000 10000000 30000000 --rounds 3
"""
import argparse
import json
import os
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
    out = subprocess.run([binary, f"--load={path}", f"--threads={cores}", "--repeat=1"],
                         check=True, capture_output=True, text=True, preexec_fn=pin).stdout
    return json.loads(out.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--triples", type=int, nargs="+", default=[1000000, 10000000])
    parser.add_argument("--formats", nargs="+", default=["ttl", "nt", "ttl-labelled"])
    parser.add_argument("--cores", type=int, nargs="+", default=[1, 2, 4, 8])
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    os.makedirs(args.data, exist_ok=True)
    print(f"load average before: {os.getloadavg()[0]:.1f}")
    print("| triples | file | cores | best s | worst s | speed-up | peak MB | bytes/triple |")
    print("|---:|---|---:|---:|---:|---:|---:|---:|")
    for triples in args.triples:
        for fmt in args.formats:
            path = os.path.join(args.data, f"{fmt}-{triples}.{FORMATS[fmt]}")
            generate(args.binary, path, fmt, triples)
            runs = {cores: [] for cores in args.cores}
            for _ in range(args.rounds):
                for cores in args.cores:
                    runs[cores].append(load(args.binary, path, cores))
            one = min(r["seconds"] for r in runs[args.cores[0]])
            for cores in args.cores:
                best = min(runs[cores], key=lambda r: r["seconds"])
                worst = max(r["seconds"] for r in runs[cores])
                peak = min(r["peak_rss_mb"] for r in runs[cores])
                print(f"| {best['triples']:,} | {fmt} | {cores} | {best['seconds']:.2f} | "
                      f"{worst:.2f} | {one / best['seconds']:.2f}x | {peak:.0f} | "
                      f"{peak * 1048576 / best['triples']:.0f} |", flush=True)
    print(f"load average after: {os.getloadavg()[0]:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
