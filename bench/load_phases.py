#!/usr/bin/env python3
"""Where a load spends its CPU time, on the calling thread and on the workers.

Samples `bench_load --load` with perf (CPU clock, every thread) and sorts each sample by
the function it was taken in into the steps of a load; the calling thread is the one whose
id is the process id. A figure is CPU seconds (samples / frequency), so a busy machine
stretches the wall time but hardly these.

    bench/load_phases.py --binary build/release/bench/bench_load --file /tmp/data/ttl-10000000.ttl \\
        --cores 8
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile

# First match wins: (step, pattern over the demangled function name). The steps of a
# window of the parallel interning run as lambdas of BatchInterner::Work::run, numbered in
# order: #1 look-up, #2 numbering, #3 store writes.
STEPS = [
    ("look-up in the store", r"Work::run\(.*\{lambda\(unsigned long\)#1\}"),
    ("numbering", r"Work::run\(.*\{lambda\(unsigned long\)#2\}"),
    ("store writes", r"Work::run\(.*\{lambda\(unsigned long\)#3\}"),
    ("statement scan", r"StatementScanner|split_turtle|PiecePlanner"),
    ("read, UTF-8 check", r"read_in_blocks|valid_utf8|utf8::|pread|Reader::|copy_to_iter|"
                          r"filemap|inflate|crc32"),
    ("parse", r"rdf::io::|TermRecorder|PieceParser|LineRun::parse|parse_turtle|parse_ntriples|"
              r"hash_text|text_hash|RdfTerm|Literal|basic_string|__memmove|__memcpy|__memset"),
    ("look-up in the store", r"look_up|BatchInterner::Work::(literal|iri|text|blank)|find_str|"
                             r"find_literal|find_blank|prefetch"),
    ("first places (shards)", r"find_first_places|group_by_shard|same_entry|missing_text"),
    ("numbering", r"count_firsts|number_firsts|note_iri_text|label_clashes|place_texts"),
    ("store and list growth", r"grow_store|IdTable::reserve|IdTable::rebuild|ZeroedArray|"
                              r"_M_default_append|reserve_for_load"),
    ("store writes", r"copy_from_firsts|write_entries|insert_shared|write_triples|finish_tables"),
    ("one-by-one merge", r"TermMerger|intern_str|intern_literal|term_for_string|intern_term|"
                         r"IdTable::grow|pool_add|pool_find|intern_blank"),
    ("graph build", r"build_graph|counting_sort|resort|sort_runs|build_row_index|parallel_sort|"
                    r"column_ranges|__introsort|__insertion_sort"),
    ("page faults, memory", r"clear_page|page_fault|folio|pte|memcg|alloc_pages|handle_mm|"
                            r"do_anonymous|huge_pmd|lru|rmqueue|zap_|unmap|mmap|madvise|"
                            r"malloc|free|_int_"),
    ("thread pool", r"tbb::|sched_yield|futex|schedule|__pthread|syscall"),
]


def step_of(symbol):
    for name, pattern in STEPS:
        if re.search(pattern, symbol):
            return name
    return "other"


def load_arguments(frequency):
    """The arguments of a sampled load: bench_load binary, file, cores, sampling frequency."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--file", required=True)
    parser.add_argument("--cores", type=int, default=8)
    parser.add_argument("--frequency", type=int, default=frequency)
    return parser


def main():
    args = load_arguments(499).parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "perf.data")
        command = ["perf", "record", "-q", "-F", str(args.frequency), "-o", data, "--",
                   args.binary, f"--load={args.file}", f"--threads={args.cores}", "--repeat=1"]
        run = subprocess.run(command, check=True, capture_output=True, text=True,
                             preexec_fn=lambda: os.sched_setaffinity(0, set(range(args.cores))))
        print(run.stdout.strip().splitlines()[-1])
        script = subprocess.run(["perf", "script", "-i", data, "-F", "pid,tid,ip,sym", "--demangle"],
                                check=True, capture_output=True, text=True).stdout
    seconds = collections.defaultdict(lambda: [0.0, 0.0])
    for line in script.splitlines():
        match = re.match(r"\s*(\d+)/(\d+)\s+[0-9a-f]+\s+(.*)", line)
        if not match:
            continue
        pid, tid, symbol = match.groups()
        seconds[step_of(symbol)][0 if pid == tid else 1] += 1.0 / args.frequency
    print(f"| step ({os.path.basename(args.file)}, {args.cores} cores) | calling thread s | "
          f"workers s |")
    print("|---|---:|---:|")
    total = [0.0, 0.0]
    names = list(dict.fromkeys(name for name, _ in STEPS + [("other", "")]))
    for name in names:
        if name in seconds:
            main_s, workers_s = seconds[name]
            total[0] += main_s
            total[1] += workers_s
            print(f"| {name} | {main_s:.2f} | {workers_s:.2f} |")
    print(f"| all | {total[0]:.2f} | {total[1]:.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
