#!/usr/bin/env python3
"""RDF/XML and JSON-LD load speed, side by side with peers in the same run.

Generates one RDF/XML and one JSON-LD file (bench/out/), times our parsers
(bench_rdfxml_jsonld, Google Benchmark) and, on the same files, pyoxigraph for
RDF/XML and rdflib for JSON-LD (pyoxigraph's JSON-LD parser too when it has one).
The peers are installed into a virtual environment under /tmp.

    python3 bench/compare_rdfxml_jsonld.py [--descriptions N] [--nodes N]
"""
import argparse
import json
import os
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "bench" / "out"
VENV = Path("/tmp/shacl-bench-venv")
BASE = "http://example.org/bench"


def ensure_venv():
    python = VENV / "bin" / "python"
    if not python.exists():
        subprocess.run([sys.executable, "-m", "venv", str(VENV)], check=True)
    probe = subprocess.run([str(python), "-c", "import pyoxigraph, rdflib"], capture_output=True)
    if probe.returncode != 0:
        subprocess.run([str(python), "-m", "pip", "install", "-q", "pyoxigraph", "rdflib"],
                       check=True)
    return python


def generate_rdfxml(path, n):
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n'
                '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"\n'
                '    xmlns:rdfs="http://www.w3.org/2000/01/rdf-schema#"\n'
                '    xmlns:xsd="http://www.w3.org/2001/XMLSchema#"\n'
                '    xmlns:ex="http://example.org/vocab#">\n')
        for i in range(n):
            f.write(f'  <ex:Person rdf:about="http://example.org/person/{i}">\n'
                    f'    <rdfs:label xml:lang="en">Person number {i}</rdfs:label>\n'
                    f'    <ex:name>Name {i} &amp; co</ex:name>\n'
                    f'    <ex:age rdf:datatype="http://www.w3.org/2001/XMLSchema#integer">'
                    f'{i % 97}</ex:age>\n'
                    f'    <ex:knows rdf:resource="http://example.org/person/{(i * 7) % n}"/>\n'
                    f'    <ex:address rdf:parseType="Resource">\n'
                    f'      <ex:street>{i} Main Street</ex:street>\n'
                    f'      <ex:city>City {i % 50}</ex:city>\n'
                    f'    </ex:address>\n'
                    f'  </ex:Person>\n')
        f.write('</rdf:RDF>\n')


def generate_jsonld(path, n):
    context = {
        "ex": "http://example.org/vocab#",
        "rdfs": "http://www.w3.org/2000/01/rdf-schema#",
        "xsd": "http://www.w3.org/2001/XMLSchema#",
        "label": {"@id": "rdfs:label", "@language": "en"},
        "name": "ex:name",
        "age": {"@id": "ex:age", "@type": "xsd:integer"},
        "knows": {"@id": "ex:knows", "@type": "@id"},
        "address": "ex:address",
        "street": "ex:street",
        "city": "ex:city",
    }
    graph = []
    for i in range(n):
        graph.append({
            "@id": f"http://example.org/person/{i}",
            "@type": "ex:Person",
            "label": f"Person number {i}",
            "name": f"Name {i} & co",
            "age": str(i % 97),
            "knows": f"http://example.org/person/{(i * 7) % n}",
            "address": {"street": f"{i} Main Street", "city": f"City {i % 50}"},
        })
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"@context": context, "@graph": graph}, f, indent=1)


def build_bench():
    build = ROOT / "build" / "bench"
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", "-DSHACL_BENCH=ON", "-DSHACL_TESTS=OFF",
                    "-DSHACL_MODULE=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(build), "--target", "bench_rdfxml_jsonld", "-j4"],
                   check=True, stdout=subprocess.DEVNULL)
    return build / "bench" / "bench_rdfxml_jsonld"


def ours(binary, rdfxml, jsonld):
    out = subprocess.run([str(binary), f"--rdfxml={rdfxml}", f"--jsonld={jsonld}",
                          "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    result = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            name = b["run_name"].replace("parse_", "")
            result[name] = (b["bytes_per_second"] / 1e6, int(b["triples"]))
    return result


PEER_SCRIPT = r"""
import sys, time, json
kind, path, base = sys.argv[1], sys.argv[2], sys.argv[3]
def best(f, runs):
    times = []
    for _ in range(runs):
        t = time.perf_counter(); n = f(); times.append(time.perf_counter() - t)
    return min(times), n
if kind == "pyoxigraph-rdfxml" or kind == "pyoxigraph-jsonld":
    import pyoxigraph as ox
    fmt = ox.RdfFormat.RDF_XML if kind.endswith("rdfxml") else getattr(ox.RdfFormat, "JSON_LD")
    t, n = best(lambda: sum(1 for _ in ox.parse(path=path, format=fmt, base_iri=base)), 3)
else:
    import rdflib
    def load():
        g = rdflib.Graph(); g.parse(path, format="json-ld", publicID=base); return len(g)
    t, n = best(load, 2)
print(json.dumps({"seconds": t, "triples": n}))
"""


def peer(python, kind, path):
    p = subprocess.run([str(python), "-c", PEER_SCRIPT, kind, str(path), BASE],
                       capture_output=True, text=True)
    if p.returncode != 0:
        return None
    r = json.loads(p.stdout)
    return os.path.getsize(path) / r["seconds"] / 1e6, r["triples"]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--descriptions", type=int, default=40000, help="RDF/XML descriptions")
    ap.add_argument("--nodes", type=int, default=10000, help="JSON-LD nodes")
    args = ap.parse_args()
    OUT.mkdir(parents=True, exist_ok=True)
    rdfxml, jsonld = OUT / "bench.rdf", OUT / "bench.jsonld"
    generate_rdfxml(rdfxml, args.descriptions)
    generate_jsonld(jsonld, args.nodes)
    python = ensure_venv()
    binary = build_bench()
    mine = ours(binary, rdfxml, jsonld)
    rows = [
        ("RDF/XML", rdfxml, mine["rdfxml"], "pyoxigraph", peer(python, "pyoxigraph-rdfxml", rdfxml)),
        ("JSON-LD", jsonld, mine["jsonld"], "rdflib", peer(python, "rdflib-jsonld", jsonld)),
        ("JSON-LD", jsonld, mine["jsonld"], "pyoxigraph", peer(python, "pyoxigraph-jsonld", jsonld)),
    ]
    print(f"{'syntax':8} {'file MB':>8} {'triples':>9} {'ours MB/s':>10} {'peer':>11} "
          f"{'peer MB/s':>10} {'ratio':>7}")
    for name, path, (our_speed, triples), peer_name, theirs in rows:
        size = os.path.getsize(path) / 1e6
        if theirs is None:
            print(f"{name:8} {size:8.1f} {triples:9d} {our_speed:10.1f} {peer_name:>11} "
                  f"{'n/a':>10} {'':>7}")
            continue
        their_speed, their_triples = theirs
        note = "" if their_triples == triples else f"  (peer: {their_triples} triples)"
        print(f"{name:8} {size:8.1f} {triples:9d} {our_speed:10.1f} {peer_name:>11} "
              f"{their_speed:10.1f} {our_speed / their_speed:6.1f}x{note}")


if __name__ == "__main__":
    main()
