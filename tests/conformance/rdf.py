"""RDF documents for the conformance runners: triples of terms in N-Triples syntax, read with the
project's own parsers through the test-only _rdf_probe module, and a small graph index."""
import os
from collections import defaultdict
from pathlib import Path

import pytest

probe = pytest.importorskip("_rdf_probe")

TREE = Path(__file__).resolve().parents[2]


def suites_folder():
    """As for the C++ runners: SHACL_TESTSUITES_DIR in the environment, else the shared copy beside
    the tree when it exists, else testsuites/ in the tree (where scripts/fetch_testsuites puts
    them)."""
    if os.environ.get("SHACL_TESTSUITES_DIR"):
        return Path(os.environ["SHACL_TESTSUITES_DIR"])
    shared = TREE.parent / "shared" / "testsuites"
    return shared if shared.is_dir() else TREE / "testsuites"


SUITES = suites_folder()


def suite_absent(path):
    """Why tests over a suite skip when it is absent, and how to get it."""
    return (f"test suite not present: {path} "
            "(scripts/fetch_testsuites fetches the suites into testsuites/)")

RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
RDFS = "http://www.w3.org/2000/01/rdf-schema#"
SH = "http://www.w3.org/ns/shacl#"
MF = "http://www.w3.org/2001/sw/DataAccess/tests/test-manifest#"
SHT = "http://www.w3.org/ns/shacl-test#"


def iri(text):
    return f"<{text}>"


def is_blank(term):
    return term.startswith("_:")


def iri_text(term):
    assert term.startswith("<") and term.endswith(">"), term
    return term[1:-1]


def file_iri(path):
    return "file://" + str(Path(path).resolve())


def path_of(term):
    text = iri_text(term)
    assert text.startswith("file://"), text
    return Path(text[len("file://"):])


def parse(text, syntax="turtle", base=""):
    return probe.parse(text, syntax, base)


def isomorphic(a, b):
    return probe.isomorphic(list(a), list(b))


class Graph:
    """A set of triples indexed by subject."""

    def __init__(self, triples):
        self.triples = set(triples)
        self.by_subject = defaultdict(list)
        for s, p, o in sorted(self.triples):
            self.by_subject[s].append((p, o))

    @classmethod
    def load(cls, path):
        """A Turtle file, its relative IRIs resolved against its own location."""
        return cls(parse(Path(path).read_text(encoding="utf-8"), "turtle", file_iri(path)))

    def pairs(self, subject):
        return self.by_subject.get(subject, [])

    def objects(self, subject, predicate):
        return [o for p, o in self.pairs(subject) if p == predicate]

    def value(self, subject, predicate):
        values = self.objects(subject, predicate)
        return values[0] if values else None

    def subjects(self, predicate, obj):
        return sorted(s for s, p, o in self.triples if p == predicate and o == obj)

    def items(self, head):
        """The members of the RDF collection at `head`."""
        members = []
        while head != iri(RDF + "nil"):
            members.append(self.value(head, iri(RDF + "first")))
            head = self.value(head, iri(RDF + "rest"))
        return members
