#!/usr/bin/env python3
"""The SPARQL engine against pyoxigraph on the same 1M-triple graph, in one run.

Generates the graph as N-Triples, runs bench_sparql_eval (built with
-DSHACL_BENCH=ON) on it, then the same queries with pyoxigraph, and prints the
time of each side and their ratio. The per-focus-node query runs 100,000 times
with $this bound (an initial binding here, `substitutions` in pyoxigraph).

    python3 bench/sparql_vs_oxigraph.py [path/to/bench_sparql_eval]

pyoxigraph comes from PyPI (pip install pyoxigraph); it is only needed here.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

SUBJECTS = 200000
EX = "http://example.com/ns#"
XSD_INTEGER = "http://www.w3.org/2001/XMLSchema#integer"
RDF_TYPE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"
PREFIX = "PREFIX ex: <http://example.com/ns#>\n"
FOCUS_QUERY = "SELECT $this ?value WHERE { $this ex:p ?value FILTER(?value > 50) }"
FOCUS_CALLS = 100000
WHOLE_GRAPH = {
    "BM_JoinCount": "SELECT (COUNT(*) AS ?n) WHERE { ?a ex:knows ?b . ?b ex:knows ?c . ?c ex:p 7 }",
    "BM_PathReach": "SELECT (COUNT(*) AS ?n) WHERE { ex:s0 ex:knows+ ?x }",
    "BM_GroupBy": "SELECT ?t (COUNT(*) AS ?n) (AVG(?v) AS ?avg) WHERE { ?s a ?t ; ex:p ?v } GROUP BY ?t",
}


def subject(i):
    return f"<{EX}s{i}>"


def write_graph(path):
    with open(path, "w", encoding="utf-8") as out:
        for i in range(SUBJECTS):
            s = subject(i)
            out.write(f"{s} <{RDF_TYPE}> <{EX}C{i % 10}> .\n")
            out.write(f'{s} <{EX}p> "{i % 100}"^^<{XSD_INTEGER}> .\n')
            out.write(f"{s} <{EX}knows> {subject((i * 7 + 1) % SUBJECTS)} .\n")
            out.write(f"{s} <{EX}knows> {subject((i * 13 + 5) % SUBJECTS)} .\n")
            out.write(f'{s} <{EX}name> "name {i}" .\n')


def ours(binary, data):
    env = dict(os.environ, SPARQL_BENCH_DATA=data)
    out = subprocess.run(
        [binary, "--benchmark_format=json", "--benchmark_filter=BM_FocusNodeInitialBinding|BM_JoinCount|BM_PathReach|BM_GroupBy"],
        env=env, check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        times[b["name"]] = b["real_time"] * scale
    return times


def oxigraph(data):
    import pyoxigraph as ox

    store = ox.Store()
    store.bulk_load(path=data, format=ox.RdfFormat.N_TRIPLES)
    times = {}
    this = ox.Variable("this")
    query = PREFIX + FOCUS_QUERY
    start = time.perf_counter()
    for i in range(FOCUS_CALLS):
        for _ in store.query(query, substitutions={this: ox.NamedNode(f"{EX}s{i % SUBJECTS}")}):
            pass
    times["BM_FocusNodeInitialBinding"] = (time.perf_counter() - start) / FOCUS_CALLS
    for name, text in WHOLE_GRAPH.items():
        runs = 3
        start = time.perf_counter()
        for _ in range(runs):
            for _ in store.query(PREFIX + text):
                pass
        times[name] = (time.perf_counter() - start) / runs
    return times


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/bench/bench/bench_sparql_eval"
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "graph.nt")
        write_graph(data)
        a = ours(binary, data)
        b = oxigraph(data)
    print(f"{'query':32} {'ours':>12} {'pyoxigraph':>12} {'ratio':>8}")
    for name in ["BM_FocusNodeInitialBinding"] + list(WHOLE_GRAPH):
        unit, scale = ("us", 1e6) if name.startswith("BM_Focus") else ("ms", 1e3)
        print(f"{name:32} {a[name] * scale:9.2f} {unit} {b[name] * scale:9.2f} {unit} "
              f"{b[name] / a[name]:7.1f}x")


if __name__ == "__main__":
    main()
