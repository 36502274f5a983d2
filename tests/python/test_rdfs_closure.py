"""rdfs_closure: the RDFS closure of a Turtle document, written as Turtle."""
import pytest

import shacl
from lock_check import ticks_inside

PREFIXES = ("@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
            "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
            "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
            "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n")
EX = "@prefix ex: <http://example.org/> . @prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"

CASES = [
    ("empty", "", PREFIXES),
    ("no axiomatic triples", "<http://example.org/a> <http://example.org/p> <http://example.org/b> .",
     PREFIXES + "\n<http://example.org/a> <http://example.org/p> <http://example.org/b> .\n"),
    ("n-triples is turtle",
     "<http://example.org/p> <http://www.w3.org/2000/01/rdf-schema#domain> <http://example.org/C> .\n"
     "<http://example.org/a> <http://example.org/p> <http://example.org/b> .\n",
     PREFIXES + "\n<http://example.org/a> <http://example.org/p> <http://example.org/b> ;\n"
     "    a <http://example.org/C> .\n"
     "<http://example.org/p> rdfs:domain <http://example.org/C> .\n"),
    ("a literal never becomes a subject", EX + 'ex:p rdfs:range ex:C . ex:a ex:p "x" .',
     PREFIXES + '\n<http://example.org/a> <http://example.org/p> "x" .\n'
     "<http://example.org/p> rdfs:range <http://example.org/C> .\n"),
    ("blank nodes are relabelled", EX + "[] ex:p [ ex:q ex:r ] .",
     PREFIXES + "\n_:0_b0 <http://example.org/p> _:0_b1 .\n"
     "_:0_b1 <http://example.org/q> <http://example.org/r> .\n"),
    ("a predicate that is no iri is left out",
     EX + "ex:p rdfs:subPropertyOf [] . ex:a ex:p ex:b .",
     PREFIXES + "\n<http://example.org/a> <http://example.org/p> <http://example.org/b> .\n"
     "<http://example.org/p> rdfs:subPropertyOf _:0_b0 .\n"),
]


@pytest.mark.parametrize("name, text, closure", CASES, ids=[c[0] for c in CASES])
def test_closure_texts(name, text, closure):
    assert shacl.rdfs_closure(text) == closure


def test_chains_close_over_several_rounds():
    text = EX + ("ex:x a ex:A . ex:A rdfs:subClassOf ex:B . ex:B rdfs:subClassOf ex:C . "
                 "ex:C rdfs:subClassOf ex:D .")
    out = shacl.rdfs_closure(text)
    assert ("<http://example.org/x> a <http://example.org/A>,\n"
            "        <http://example.org/B>,\n"
            "        <http://example.org/C>,\n"
            "        <http://example.org/D> .") in out
    assert ("<http://example.org/A> rdfs:subClassOf <http://example.org/B>,\n"
            "        <http://example.org/C>,\n"
            "        <http://example.org/D> .") in out
    assert "rdfs:Resource" not in out and "rdf:Property" not in out
    # The closure of a closure adds nothing.
    assert shacl.rdfs_closure(out) == out


@pytest.mark.parametrize("base, subject", [
    (None, "<http://shacl.example/data#a>"),
    ("http://example.org/doc", "<http://example.org/doc#a>"),
])
def test_relative_iris_resolve_against_the_base(base, subject):
    text = "<#a> <http://example.org/p> <http://example.org/b> ."
    out = shacl.rdfs_closure(text) if base is None else shacl.rdfs_closure(text, base)
    assert f"\n{subject} <http://example.org/p> <http://example.org/b> .\n" in out


@pytest.mark.parametrize("text, base, start", [
    ('<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"/>', None,
     "parse error: http://shacl.example/data: line 1, column "),
    ("ex:a ex:p ex:b .", None, "parse error: http://shacl.example/data: "),
    ("", "not an iri", "parse error: invalid base IRI not an iri: "),
])
def test_documents_that_do_not_parse(text, base, start):
    with pytest.raises(ValueError) as info:
        shacl.rdfs_closure(text) if base is None else shacl.rdfs_closure(text, base=base)
    assert str(info.value).startswith(start)


def test_the_lock_is_released_while_closing():
    lines = "".join(f"ex:s{i} ex:p ex:o{i} .\n" for i in range(40000))
    text = EX + "ex:p rdfs:domain ex:C . ex:C rdfs:subClassOf ex:D .\n" + lines
    ticks, closure = ticks_inside(lambda: shacl.rdfs_closure(text))
    assert ticks > 10
    assert closure.count("<http://example.org/D>") == 40001
