"""Test manifests of the W3C suites: the entries of a manifest and of every manifest it includes,
and the expected-failures files that list, per suite, the tests this system fails and why."""
from dataclasses import dataclass
from pathlib import Path

from rdf import MF, RDF, SHT, Graph, iri, iri_text, path_of


@dataclass
class Entry:
    name: str          # the entry's IRI relative to the suite's folder, such as core/node/class-001
    kind: str          # the entry's type, such as sht:Validate, as a full IRI
    graph: Graph       # the manifest graph that describes it
    node: str          # the entry node
    action: str        # its mf:action node
    result: str        # its mf:result node


def entries(manifest, root):
    """Every entry reachable from `manifest`, in manifest order; names relative to `root`."""
    graph = Graph.load(manifest)
    found = []
    for node in graph.subjects(iri(RDF + "type"), iri(MF + "Manifest")):
        for include in graph.objects(node, iri(MF + "include")):
            found.extend(entries(path_of(include), root))
        for head in graph.objects(node, iri(MF + "entries")):
            for entry in graph.items(head):
                name = iri_text(entry).removeprefix("file://" + str(Path(root).resolve()) + "/")
                found.append(Entry(name, iri_text(graph.value(entry, iri(RDF + "type"))), graph,
                                   entry, graph.value(entry, iri(MF + "action")),
                                   graph.value(entry, iri(MF + "result"))))
    return found


def validate_entries(manifest, root):
    return [e for e in entries(manifest, root) if e.kind == SHT + "Validate"]


def expected_failures(suite):
    """{test name: reason} of a suite: expected_failures/<suite>.txt, the one list that every runner
    of the suite reads, of lines "name reason"; # starts a comment."""
    failures = {}
    path = Path(__file__).parent / "expected_failures" / f"{suite}.txt"
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        name, _, reason = line.partition(" ")
        assert reason.strip(), f"{name}: an expected failure needs its reason"
        failures[name] = reason.strip()
    return failures
