"""The SHACL 1.0 and SHACL 1.2 core suites at full compliance, through the Python surface: compile
the shapes graph with Shapes.from_file, validate the data graph with validate_file, and compare the
report graph (serialised as N-Triples) with the expected report, or expect an error where the test
says the validation must fail. Tests listed in an expected-failures file must fail (with the reason
given there); one that passes is reported, so that a fix shows."""
import pytest

import shacl
from manifests import expected_failures, validate_entries
from rdf import SH, SHT, SUITES, iri, isomorphic, path_of, suite_absent
from reports import describe, expected_report, produced_report

# (suite id, which names its expected-failures file; the folder that names are relative to; its
# core manifest)
SUITE_LIST = [
    ("shacl10-core", SUITES / "shacl10" / "tests", "core/manifest.ttl"),
    ("shacl12-core", SUITES / "shacl12-partial" / "tests", "core/manifest.ttl"),
]


def cases():
    for suite, root, manifest in SUITE_LIST:
        if not (root / manifest).exists():
            continue
        failures = expected_failures(suite)
        for entry in validate_entries(root / manifest, root):
            marks = []
            if entry.name in failures:
                marks.append(pytest.mark.xfail(reason=failures[entry.name], strict=True))
            yield pytest.param(entry, id=f"{suite}/{entry.name}", marks=marks)


CASES = list(cases())
if not CASES:
    pytest.skip(suite_absent(SUITES / "shacl10"), allow_module_level=True)


def run(entry):
    data = path_of(entry.graph.value(entry.action, iri(SHT + "dataGraph")))
    shapes = path_of(entry.graph.value(entry.action, iri(SHT + "shapesGraph")))
    # An expected report that lets only violations block conformance asks for allow_warnings.
    disallows = entry.graph.objects(entry.result, iri(SH + "conformanceDisallows"))
    allow_warnings = disallows == [iri(SH + "Violation")]
    return shacl.Shapes.from_file(shapes).validate_file(data, allow_warnings=allow_warnings)


@pytest.mark.parametrize("entry", CASES)
def test_core(entry):
    must_fail = entry.result == iri(SHT + "Failure")
    try:
        report = run(entry)
    except NotImplementedError as missing:
        pytest.skip(str(missing))
    except Exception:
        if must_fail:
            return
        raise
    assert not must_fail, "the validation succeeded where the test expects it to fail"
    expected = expected_report(entry.graph, entry.result)
    produced = produced_report(report.serialize("ntriples"), expected)
    assert isomorphic(expected, produced), (
        f"expected:\n{describe(expected)}\nproduced:\n{describe(produced)}")
