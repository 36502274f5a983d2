#!/usr/bin/env python3
"""SHACL validation side by side: ours (one core and all cores) against pySHACL and pyrudof.

For each scale the generated data (bench/generate.py) is validated by each engine in a process of
its own, so that peak RSS (from wait4) is that engine's alone. Each run reports load time,
validation time, their total, the process's wall and CPU time, peak RSS, conformance and the
number of results per constraint component. A run past the time budget or the memory guard is
killed and recorded as such, and that engine is not run at larger scales. At the smaller scales
the engines' verdicts and per-component counts are compared and every difference is listed
(with the focus nodes on which they differ in <workdir>/agreement-<scale>.txt).

The peers are installed from PyPI into a virtual environment of this script's own (bench/.venv
by default; created on first use). Ours runs through the Python module (imported from
--ours-path, the build's python folder, or from that environment) when its validation works,
else through the C++ driver bench_validate_file (a build with -DSHACL_BENCH=ON).

    bench/compare.py --scales 10k,100k,1M,10M --ours-path build/release/python
    bench/compare.py --sparql --scales 100k,1M --ours-path build/release/python

--sparql validates the same data against the SPARQL-based shapes of bench/generate.py (four
sh:sparql constraints and a SPARQL-based custom component) and adds the engine ours-1-core: ours
on one core against the core shapes, whose validation time is the yardstick of the SPARQL
constraints' cost.

ours-1 runs with its CPU affinity set to one core (the worker pool sizes itself to the
process's affinity mask, and whatever threads exist share that core; the driver also plans for
one thread); ours-all uses every core. Through Python, our total is Shapes.from_file plus
validate_file; its load part is the same measured against a shapes graph that targets nothing
(parse, intern, index; processes of their own), and validation is the total less that.
"""
import argparse
import collections
import datetime
import json
import os
import platform
import re
import signal
import subprocess
import sys
import tempfile
import time
import venv

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PEERS = ("pyshacl", "pyrudof")
ENGINES = ("ours-1", "ours-all", "pyshacl", "pyrudof")
SPARQL_ENGINES = ("ours-1", "ours-all", "ours-1-core", "pyshacl", "pyrudof")
OUR_ROADS = {
    "python": "the Python module (Shapes.from_file, then validate_file); load = the best "
              "total of the same against shapes that target nothing (parse, intern, index); "
              "validate = total - load",
    "cxx": "the C++ driver bench/bench_validate_file.cc (the module's own steps: load_file, "
           "compile_shapes, build_graph, run_validation), timed by phase",
}

NO_TARGET_SHAPES = """@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix ex: <http://example.org/bench/> .
ex:NothingShape a sh:NodeShape ; sh:targetClass ex:NoSuchClass ; sh:nodeKind sh:IRI .
"""

# Each program: argv = shapes, data, details file ("-" for none). Prints one JSON line last.
# `details` has a line "focus<TAB>component<TAB>path<TAB>value" per result, each as the engine
# wrote it (read back through `normalise`).
COMMON = r"""
import json, sys, time
from collections import Counter
shapes_path, data_path, details_path = sys.argv[1:4]

def local(iri):
    iri = str(iri).strip("<>")
    return iri.rsplit("#", 1)[-1].rsplit("/", 1)[-1]

def finish(load_s, validate_s, conforms, rows):
    rows = [(str(f), local(c), "" if p is None else str(p), "" if v is None else str(v))
            for f, c, p, v in rows]
    if details_path != "-":
        with open(details_path, "w") as out:
            for row in rows:
                out.write("\t".join(row) + "\n")
    print(json.dumps({"load_s": load_s, "validate_s": validate_s, "conforms": bool(conforms),
                      "results": len(rows),
                      "components": dict(Counter(c for _, c, _, _ in rows))}))
"""

PROGRAMS = {
    "pyshacl": COMMON + r"""
import logging
logging.disable(logging.WARNING)  # rdflib warns once per ill-typed literal
import rdflib, pyshacl
from rdflib.namespace import RDF, SH
t0 = time.perf_counter()
data = rdflib.Graph()
data.parse(data_path, format="turtle")
shapes = rdflib.Graph()
shapes.parse(shapes_path, format="turtle")
t1 = time.perf_counter()
conforms, graph, _ = pyshacl.validate(data, shacl_graph=shapes, inference="none", inplace=True,
                                      allow_warnings=False, advanced=False, js=False)
t2 = time.perf_counter()
# Top-level results only: the nested ones under sh:detail are typed sh:ValidationResult too.
def text(term):
    return None if term is None else term.n3()

def path_text(term):  # complex paths are blank nodes of the report graph
    return None if term is None else str(term) if isinstance(term, rdflib.URIRef) else "complex"

rows = [(text(graph.value(r, SH.focusNode)), graph.value(r, SH.sourceConstraintComponent),
         path_text(graph.value(r, SH.resultPath)), text(graph.value(r, SH.value)))
        for r in graph.objects(None, SH.result)]
finish(t1 - t0, t2 - t1, conforms, rows)
""",
    "pyrudof": COMMON + r"""
import pathlib
import pyrudof
t0 = time.perf_counter()
rudof = pyrudof.Rudof(pyrudof.RudofConfig())
rudof.read_data(pathlib.Path(data_path), format=pyrudof.RDFFormat.Turtle,
                reader_mode=pyrudof.ReaderMode.Strict)
rudof.read_shacl(pathlib.Path(shapes_path), format=pyrudof.ShaclFormat.Turtle,
                 reader_mode=pyrudof.ReaderMode.Strict)
t1 = time.perf_counter()
report = rudof.validate_shacl(mode=pyrudof.ShaclValidationMode.Native)
t2 = time.perf_counter()
finish(t1 - t0, t2 - t1, report.conforms,
       [(e.focus_node, e.constraint_component, e.path, e.value) for e in report])
""",
    "ours": COMMON + r"""
import shacl
t0 = time.perf_counter()
shapes = shacl.Shapes.from_file(shapes_path)
t1 = time.perf_counter()
report = shapes.validate_file(data_path)
t2 = time.perf_counter()
finish(t1 - t0, t2 - t1, report.conforms,
       [(r.focus_node, r.component_iri, r.path, r.value) for r in report.results])
""",
}


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


def ensure_venv(path):
    python = os.path.join(path, "bin", "python")
    if not os.path.exists(python):
        log("creating %s with pyshacl and pyrudof" % path)
        venv.create(path, with_pip=True)
        subprocess.run([python, "-m", "pip", "install", "--quiet", *PEERS], check=True)
    return python


def versions(python, ours_env):
    program = ("import importlib.metadata as m, json\n"
               "out = {}\n"
               "for n in ('pyshacl', 'pyrudof', 'rdflib'):\n"
               "    try: out[n] = m.version(n)\n"
               "    except Exception: out[n] = None\n"
               "try:\n"
               "    import shacl; out['shacl (ours)'] = shacl.__version__\n"
               "except Exception as e: out['shacl (ours)'] = None\n"
               "import sys; out['python'] = sys.version.split()[0]\n"
               "print(json.dumps(out))")
    out = subprocess.run([python, "-c", program], capture_output=True, text=True, env=ours_env)
    info = json.loads(out.stdout) if out.returncode == 0 else {}
    if not info.get("shacl (ours)"):
        with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
            match = re.search(r"project\(shacl VERSION ([0-9.]+)", f.read())
        info["shacl (ours)"] = match.group(1) if match else None
    return info


def rss_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return 0.0


def run_child(command, env, budget_s, memory_limit_mb, cpus):
    """Runs one engine; returns the dict it printed plus wall, CPU, peak RSS and a status."""
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        def setup():
            if cpus is not None:
                os.sched_setaffinity(0, cpus)
        load_before = os.getloadavg()[0]
        start = time.monotonic()
        child = subprocess.Popen(command, stdout=out, stderr=err, env=env, preexec_fn=setup)
        killed, pause = None, 0.001
        while True:
            pid, wait_status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid:
                break
            elapsed = time.monotonic() - start
            if elapsed > budget_s:
                killed = "over the %d s budget" % budget_s
            elif rss_mb(child.pid) > memory_limit_mb:
                killed = "over the %d MB memory guard" % memory_limit_mb
            if killed:
                os.kill(child.pid, signal.SIGKILL)
                pid, wait_status, usage = os.wait4(child.pid, 0)
                break
            time.sleep(pause)
            pause = min(pause * 2, 0.05)
        child.returncode = os.waitstatus_to_exitcode(wait_status)  # reaped here, not by Popen
        wall = time.monotonic() - start
        row = {"wall_s": wall, "cpu_s": usage.ru_utime + usage.ru_stime,
               "peak_rss_mb": usage.ru_maxrss / 1024.0, "load_avg": load_before}
        if killed:
            row["status"] = killed
            return row
        out.seek(0)
        err.seek(0)
        lines = out.read().strip().splitlines()
        if child.returncode != 0 or not lines:
            last = (err.read().strip().splitlines() or [""])[-1]
            row["status"] = "failed (exit %d): %s" % (child.returncode, last[:300])
            return row
        row.update(json.loads(lines[-1]))
        row["status"] = "ok"
        row["total_s"] = row["load_s"] + row["validate_s"]
        return row


def generate(workdir, scale, seed):
    """The data, the core shapes, the shapes that target nothing and the SPARQL shapes."""
    data = os.path.join(workdir, "data-%s-s%d.ttl" % (scale, seed))
    shapes = os.path.join(workdir, "shapes.ttl")
    sparql = os.path.join(workdir, "shapes-sparql.ttl")
    generator = os.path.join(HERE, "generate.py")
    stale = [p for p in (data, shapes, sparql)
             if not os.path.exists(p) or os.path.getmtime(p) < os.path.getmtime(generator)]
    if stale:
        subprocess.run([sys.executable, generator, "--triples", scale, "--seed", str(seed),
                        "--out", data, "--shapes", shapes, "--sparql-shapes", sparql],
                       check=True)
    none = os.path.join(workdir, "shapes-no-target.ttl")
    with open(none, "w") as f:
        f.write(NO_TARGET_SHAPES)
    return data, shapes, none, sparql


def python_works(python, env):
    """True when our module validates through Python (Shapes.validate_text)."""
    program = ("import shacl\n"
               "s = shacl.Shapes.from_text('@prefix sh: <http://www.w3.org/ns/shacl#> . "
               "<urn:s> a sh:NodeShape ; sh:targetNode <urn:n> ; sh:class <urn:C> .')\n"
               "assert len(s.validate_text('<urn:n> <urn:p> <urn:o> .')) == 1\n")
    return subprocess.run([python, "-c", program], env=env, capture_output=True).returncode == 0


def run_engine(engine, python, env, data, shapes, details, args):
    single = engine in ("ours-1", "ours-1-core")
    cpus = {min(os.sched_getaffinity(0))} if single else None
    limit_mb = args.memory_limit_gb * 1024
    if engine.startswith("ours") and args.ours == "cxx":
        # The driver times both phases itself; one thread is also planned as one.
        command = [args.ours_binary, shapes, data] + (["--threads=1"] if single else [])
        command += ["--details=" + details] if details else []
        return run_child(command, env, args.budget, limit_mb, cpus)
    program = PROGRAMS["ours" if engine.startswith("ours") else engine]
    return run_child([python, "-c", program, shapes, data, details or "-"], env, args.budget,
                     limit_mb, cpus)


def measure(engine, python, env, data, shapes, none, details, args):
    """The best of the engine's runs. Through Python, our load is the best total of as many
    runs against shapes that target nothing (each in a process of its own, so that the wall
    time, CPU time and peak RSS of the row are those of the full run alone)."""
    runs, probes = [], []
    for _ in range(args.repeat if engine.startswith("ours") else 1):
        runs.append(run_engine(engine, python, env, data, shapes, details, args))
        if runs[-1]["status"] != "ok":
            return runs[-1]
        if engine.startswith("ours") and args.ours == "python":
            probes.append(run_engine(engine, python, env, data, none, None, args))
    row = best_of(runs)
    if probes and all(p["status"] == "ok" for p in probes):
        row["load_s"] = min(min(p["total_s"] for p in probes), row["total_s"])
        row["validate_s"] = row["total_s"] - row["load_s"]
    return row


def best_of(runs):
    """The run with the smallest total, with the largest peak RSS of all; a failure wins."""
    if runs[-1]["status"] != "ok":
        return runs[-1]
    best = dict(min(runs, key=lambda r: r["total_s"]))
    best["peak_rss_mb"] = max(r["peak_rss_mb"] for r in runs)
    return best


def fmt_s(x):
    return "%.3f" % x if x < 10 else "%.1f" % x


XSD = "http://www.w3.org/2001/XMLSchema#"


def normalise_term(text):
    """One spelling for what the engines write: IRIs bare, blank nodes "_:", literals as
    "lexical"@lang or "lexical"^^xsd:name (xsd:string dropped), whatever the engine's syntax."""
    if not text:
        return ""
    if text.startswith("_:"):
        return "_:"
    if text.startswith("<") and text.endswith(">"):
        return text[1:-1]
    if not text.startswith('"'):
        return text
    end = text.rindex('"')
    lexical, suffix = text[:end + 1], text[end + 1:]
    if suffix.startswith("^^"):
        datatype = suffix[2:].strip("<>")
        if datatype.startswith(XSD):
            datatype = "xsd:" + datatype[len(XSD):]
        suffix = "" if datatype == "xsd:string" else "^^" + datatype
    return lexical + suffix


def normalise_path(text):
    """A predicate path as its IRI; any other path as "complex"."""
    if not text:
        return ""
    iri = text[1:-1] if text.startswith("<") and text.endswith(">") else text
    simple = iri.startswith("http") and not any(c in iri for c in " ()^|*+?!<>")
    return iri if simple else "complex"


def normalise(fields):
    focus, component, path, value = (fields + ["", "", "", ""])[:4]
    return (normalise_term(focus), component, normalise_path(path), normalise_term(value))


def compare_details(scale, files, workdir):
    """Multisets of (focus, component, path, value) of each engine against the baseline's;
    writes the differences."""
    def read(path):
        with open(path, encoding="utf-8") as f:
            return collections.Counter(normalise(line.rstrip("\n").split("\t")) for line in f)
    report = []
    name = "ours-all" if "ours-all" in files else next(iter(files), None)
    if name is None:
        return report
    ours = read(files[name])
    for engine, path in files.items():
        if engine == name:
            continue
        theirs = read(path)
        only_ours, only_theirs = ours - theirs, theirs - ours
        if not only_ours and not only_theirs:
            continue
        report.append("## %s: %s against %s" % (scale, name, engine))
        for label, diff in (("only %s" % name, only_ours), ("only %s" % engine, only_theirs)):
            for (focus, component, path, value), n in sorted(
                    diff.items(), key=lambda kv: (kv[0][1], kv[0][0], kv[0][2], kv[0][3])):
                report.append("\t".join((label, component, focus, path, value, "x%d" % n)))
    path = os.path.join(workdir, "agreement-%s.txt" % scale)
    if report:
        with open(path, "w") as f:
            f.write("\n".join(report) + "\n")
    elif os.path.exists(path):
        os.remove(path)
    return report


def baseline(rows):
    """The engine others are compared with: ours-all, else the first that finished."""
    ok = [e for e, r in rows.items() if r["status"] == "ok"]
    return "ours-all" if "ours-all" in ok else (ok[0] if ok else None)


def agreement(scale, rows):
    """Differences of conformance and per-component counts between the baseline and each
    engine."""
    lines = []
    name = baseline(rows)
    if name is None:
        return lines
    base = rows[name]
    for engine, row in rows.items():
        # ours-1-core validates other shapes.
        if engine in (name, "ours-1-core") or row["status"] != "ok":
            continue
        if row["conforms"] != base["conforms"]:
            lines.append("| %s | %s | %s | conforms | %s | %s |" % (
                scale, name, engine, base["conforms"], row["conforms"]))
        components = sorted(set(base["components"]) | set(row["components"]))
        for c in components:
            a, b = base["components"].get(c, 0), row["components"].get(c, 0)
            if a != b:
                lines.append("| %s | %s | %s | %s | %d | %d |" % (scale, name, engine, c, a, b))
    return lines


def table(scale, triples, rows):
    lines = ["### %s (%d triples)" % (scale, triples), "",
             "| engine | load s | validate s | total s | total / ours-all | wall s | CPU s "
             "| peak RSS MB | RSS / ours-all | conforms | results | load avg |",
             "|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|"]
    base = rows.get("ours-all")
    for engine, row in rows.items():
        if row["status"] != "ok":  # killed runs keep their wall time, CPU time and peak RSS
            lines.append("| %s | %s |||| %s | %s | %s |||| %s |" % (
                engine + (" (earlier run)" if row.get("reused") else ""), row["status"],
                fmt_s(row["wall_s"]) if "wall_s" in row else "",
                fmt_s(row["cpu_s"]) if "cpu_s" in row else "",
                "%.0f" % row["peak_rss_mb"] if "peak_rss_mb" in row else "",
                "%.1f" % row["load_avg"] if "load_avg" in row else ""))
            continue
        ratio = rss_ratio = ""
        if base and base["status"] == "ok":
            ratio = "%.1fx" % (row["total_s"] / base["total_s"])
            rss_ratio = "%.1fx" % (row["peak_rss_mb"] / base["peak_rss_mb"])
        lines.append("| %s | %s | %s | %s | %s | %s | %s | %.0f | %s | %s | %d | %.1f |" % (
            engine + (" (earlier run)" if row.get("reused") else ""), fmt_s(row["load_s"]), fmt_s(row["validate_s"]), fmt_s(row["total_s"]), ratio,
            fmt_s(row["wall_s"]), fmt_s(row["cpu_s"]), row["peak_rss_mb"], rss_ratio,
            row["conforms"], row["results"], row["load_avg"]))
    return lines + [""]


def components_table(scale, rows):
    ok = {e: r for e, r in rows.items() if r["status"] == "ok"}
    if not ok:
        return []
    names = sorted({c for r in ok.values() for c in r["components"]})
    lines = ["Results per component (%s):" % scale, "",
             "| component | %s |" % " | ".join(ok), "|---|%s" % ("---:|" * len(ok))]
    for c in names:
        lines.append("| %s | %s |" % (c, " | ".join(str(r["components"].get(c, 0))
                                                      for r in ok.values())))
    return lines + [""]


def cost_per_triple(all_rows, triples):
    """Our total per triple at each scale, in microseconds."""
    def ok(scale, engine):
        row = all_rows.get(scale, {}).get(engine)
        return row if row and row["status"] == "ok" else None
    scales = [scale for scale in all_rows if any(ok(scale, e) for e in ("ours-all", "ours-1"))]
    if not scales:
        return []
    lines = ["Cost per triple of ours (total / triples, microseconds):", "",
             "| engine | %s |" % " | ".join(scales), "|---|%s" % ("---:|" * len(scales))]
    for engine in ("ours-1", "ours-all"):
        cells = ["%.3f" % (1e6 * ok(s, engine)["total_s"] / triples[s]) if ok(s, engine)
                 else "" for s in scales]
        lines.append("| %s | %s |" % (engine, " | ".join(cells)))
    return lines + [""]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scales", default="10k,100k,1M,10M")
    parser.add_argument("--sparql", action="store_true",
                        help="validate against the SPARQL-based shapes (see above)")
    parser.add_argument("--engines", default=None,
                        help="default: %s; with --sparql: %s" % (",".join(ENGINES),
                                                                 ",".join(SPARQL_ENGINES)))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--repeat", type=int, default=3,
                        help="runs of ours per scale, the best kept (peers run once)")
    parser.add_argument("--budget", type=int, default=600, help="seconds per run")
    parser.add_argument("--memory-limit-gb", type=float, default=13.0,
                        help="a run whose RSS passes this is killed (the machine is shared)")
    parser.add_argument("--peers-up-to", default=None,
                        help="largest scale at which pySHACL and pyrudof run (default: all)")
    parser.add_argument("--agree-up-to", default="100k",
                        help="largest scale whose results are compared between engines")
    parser.add_argument("--workdir", default=os.path.join(HERE, "out"))
    parser.add_argument("--venv", default=os.path.join(HERE, ".venv"))
    parser.add_argument("--ours-path", default=None,
                        help="folder holding our built module (e.g. build/release/python)")
    parser.add_argument("--ours", choices=("auto", "python", "cxx"), default="auto",
                        help="our road: the Python module, or the C++ driver bench_validate_file "
                             "(auto: Python when its validation works)")
    parser.add_argument("--ours-binary",
                        default=os.path.join(ROOT, "build", "bench", "bench", "bench_validate_file"),
                        help="the C++ driver (a build with -DSHACL_BENCH=ON)")
    parser.add_argument("--results", default=None,
                        help="default: results.md in the work folder, with --sparql "
                             "results-sparql.md")
    parser.add_argument("--reuse", default="",
                        help="engines (e.g. pyshacl,pyrudof) whose rows are taken from the work "
                             "folder's saved rows of an earlier run instead of being run again")
    args = parser.parse_args()
    if args.engines is None:
        args.engines = ",".join(SPARQL_ENGINES if args.sparql else ENGINES)
    if args.results is None:
        args.results = os.path.join(args.workdir,
                                    "results-sparql.md" if args.sparql else "results.md")

    sys.path.insert(0, HERE)
    from generate import parse_count

    os.makedirs(args.workdir, exist_ok=True)
    python = ensure_venv(args.venv)
    env = dict(os.environ)
    if args.ours_path:
        env["PYTHONPATH"] = os.path.abspath(args.ours_path)
    if args.ours == "auto":
        args.ours = "python" if python_works(python, env) else "cxx"
    log("ours through %s" % args.ours)
    engines = args.engines.split(",")
    scales = args.scales.split(",")
    agree_limit = parse_count(args.agree_up_to)
    all_rows, triples, failed_at = {}, {}, {}
    agreement_lines, detail_lines = [], []
    started = datetime.datetime.now().astimezone()
    saved_path = os.path.join(args.workdir, "rows-%ss%d.json" % (
        "sparql-" if args.sparql else "", args.seed))
    saved = {}
    if os.path.exists(saved_path):
        with open(saved_path) as f:
            saved = json.load(f)
    reuse = set(filter(None, args.reuse.split(",")))
    for scale in scales:
        data, core_shapes, none, sparql_shapes = generate(args.workdir, scale, args.seed)
        shapes = sparql_shapes if args.sparql else core_shapes
        triples[scale] = count_file_triples(data)
        rows = {}
        detail_files = {}
        for engine in engines:
            if engine in reuse:
                row = saved.get("rows", {}).get(scale, {}).get(engine)
                if row is None:
                    sys.exit("no saved row of %s at %s in %s" % (engine, scale, saved_path))
                rows[engine] = dict(row, reused=True)
                details = os.path.join(args.workdir, "results-%s%s-%s.tsv" % (
                    "sparql-" if args.sparql else "", scale, engine))
                if row["status"] == "ok" and os.path.exists(details):
                    detail_files[engine] = details
                continue
            if engine in failed_at:
                rows[engine] = {"status": "skipped (%s at %s)" % failed_at[engine]}
                continue
            if (engine in PEERS and args.peers_up_to and
                    parse_count(scale) > parse_count(args.peers_up_to)):
                rows[engine] = {"status": "not run (above --peers-up-to %s)" % args.peers_up_to}
                continue
            details = None
            if parse_count(scale) <= agree_limit and engine != "ours-1-core":
                details = os.path.join(args.workdir, "results-%s%s-%s.tsv" % (
                    "sparql-" if args.sparql else "", scale, engine))
            log("%s %s ..." % (scale, engine))
            row = measure(engine, python, env, data,
                          core_shapes if engine == "ours-1-core" else shapes, none, details, args)
            log("  %s" % json.dumps({k: v for k, v in row.items() if k != "components"}))
            rows[engine] = row
            if row["status"].startswith("over"):
                failed_at[engine] = (row["status"], scale)
            elif details:
                detail_files[engine] = details
        all_rows[scale] = rows
        saved.setdefault("rows", {}).setdefault(scale, {}).update(
            {e: {k: v for k, v in r.items() if k != "reused"} for e, r in rows.items()})
        with open(saved_path, "w") as f:
            json.dump(saved, f, indent=1)
        if parse_count(scale) <= agree_limit:
            agreement_lines += agreement(scale, rows)
            detail_lines += compare_details(scale, detail_files, args.workdir)
        write_results(args, all_rows, triples, agreement_lines, started, python, env)
    print("\n".join(render(args, all_rows, triples, agreement_lines, started, python, env)))
    if detail_lines:
        log("\n".join(detail_lines[:200]))


def count_file_triples(path):
    """The number of triples the generator wrote, from its summary beside the data."""
    with open(path + ".meta.json") as f:
        return json.load(f)["triples"]


def render(args, all_rows, triples, agreement_lines, started, python, env):
    info = versions(python, env)
    lines = ["# SHACL%s validation: ours against pySHACL and pyrudof" % (
                 "-SPARQL" if args.sparql else ""), "",
             "Generated by `bench/compare.py%s` (data and shapes from `bench/generate.py`, seed "
             "%d)." % (" --sparql" if args.sparql else "", args.seed), "",
             "- date: %s" % started.strftime("%Y-%m-%d %H:%M %Z"),
             "- machine: %d cores (%s), %s" % (os.cpu_count(), platform.processor() or
                                                platform.machine(), memory_text()),
             "- versions: %s" % ", ".join("%s %s" % kv for kv in info.items()),
             "- budget per run: %d s; memory guard: %g GB; ours: best of %d runs, peers: one run"
             % (args.budget, args.memory_limit_gb, args.repeat),
             "- ours through %s" % OUR_ROADS[args.ours],
             "- ours-1: CPU affinity of one core; ours-all: all cores. Times in seconds; "
             "total = load + validate, in process (interpreter start and imports excluded; "
             "wall includes them). Ratios are engine / ours-all. \"load avg\" is the machine's "
             "1-minute load average when the run started; \"earlier run\" rows come from an "
             "earlier invocation (--reuse).", ""]
    for scale, rows in all_rows.items():
        lines += table(scale, triples[scale], rows)
        lines += components_table(scale, rows)
    lines += cost_per_triple(all_rows, triples)
    lines += ["## Agreement", "",
              "Conformance and result counts per component, compared with ours-all (or, without it, "
              "the first engine that finished) up to %s "
              "triples. Focus-level differences are in the work folder's agreement files." %
              args.agree_up_to, ""]
    if agreement_lines:
        lines += ["| scale | baseline | engine | what | baseline count | engine count |",
                  "|---|---|---|---|---:|---:|"]
        lines += agreement_lines
    else:
        lines.append("No differences.")
    return lines + [""]


def write_results(args, all_rows, triples, agreement_lines, started, python, env):
    with open(args.results, "w") as f:
        f.write("\n".join(render(args, all_rows, triples, agreement_lines, started, python, env)))


def memory_text():
    try:
        with open("/proc/meminfo") as f:
            kb = int(f.readline().split()[1])
        return "%.0f GB memory" % (kb / 1024 / 1024)
    except OSError:
        return "memory unknown"


if __name__ == "__main__":
    main()
