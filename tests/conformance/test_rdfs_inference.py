"""The RDFS inference tests of the SHACL 1.2 suite (sht:Infer over the RDFS rules), through
rdfs_closure: the closure of each data graph must be the data graph plus exactly the expected
triples."""
import pytest

import shacl
from manifests import entries
from rdf import SHT, SUITES, file_iri, iri, isomorphic, parse, path_of, suite_absent

ROOT = SUITES / "shacl12-partial" / "tests"
MANIFEST = ROOT / "inference-rules" / "rdfs" / "manifest.ttl"

if not MANIFEST.exists():
    pytest.skip(suite_absent(MANIFEST), allow_module_level=True)

CASES = [pytest.param(e, id=f"shacl12-rdfs/{e.name}") for e in entries(MANIFEST, ROOT) if e.kind == SHT + "Infer"]


def test_all_six_are_found():
    assert len(CASES) == 6


@pytest.mark.parametrize("entry", CASES)
def test_rdfs_inference(entry):
    data = path_of(entry.graph.value(entry.action, iri(SHT + "dataGraph")))
    text = data.read_text(encoding="utf-8")
    given = parse(text, "turtle", file_iri(data))
    inferred = [tuple(entry.graph.items(row)) for row in entry.graph.items(entry.result)]
    closure = parse(shacl.rdfs_closure(text, file_iri(data)), "turtle")
    assert isomorphic(closure, set(given) | set(inferred)), sorted(closure)
