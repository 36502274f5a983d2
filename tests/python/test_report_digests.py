"""Large reports, byte for byte: the digests of every output syntax and of every result's
attributes, as the report was written when it held its records as texts and its graph as terms
by value (before the texts were kept once each). A report of some five thousand results, made on
the worker pool, with blank-node focus nodes, escaped and directional literals, messages in two
languages, nested results, compound paths and, in one of the two, triple terms."""
import hashlib

import pytest

import shacl

PREFIXES = """@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
@prefix ex: <http://example.org/> .
"""

SHAPES = PREFIXES + """
ex:PersonShape a sh:NodeShape ;
    sh:targetClass ex:Person ;
    sh:property [ sh:path ex:age ; sh:datatype xsd:integer ;
        sh:message "age is a whole number", "l'\\u00e2ge \\"entier\\"\\n"@fr ] ;
    sh:property [ sh:path [ sh:inversePath ex:parentOf ] ; sh:maxCount 1 ] ;
    sh:property [ sh:path ( ex:knows [ sh:alternativePath ( ex:name [ sh:zeroOrMorePath ex:alias ] ) ] ) ;
        sh:minLength 3 ; sh:severity sh:Warning ] ;
    sh:property [ sh:path ex:address ;
        sh:node [ sh:property [ sh:path ex:city ; sh:minCount 1 ] ] ] ;
    sh:property [ sh:path ex:tag ; sh:in ( "a" "b" ) ; sh:severity sh:Info ] .
"""


def data(n, triple_terms):
    lines = [PREFIXES]
    for i in range(n):
        triple = f', <<( ex:s{i % 3} ex:q "o" )>>' if triple_terms else ""
        p = f"ex:p{i}" if i % 5 else f"_:b{i}"
        lines.append(f'{p} a ex:Person ; ex:age "{i % 97}x", {i} ; '
                     f'ex:knows ex:p{(i + 1) % n} ; '
                     f'ex:tag "t{i % 7}"@en, "q\\t{i}"@ar--rtl{triple} ; '
                     f'ex:address [ ex:street "s{i}" ] .')
        lines.append(f'ex:parent{i % 11} ex:parentOf {p} . ex:p{(i + 1) % n} ex:name "n{i % 13}" .')
    return "\n".join(lines)


def sha(text):
    return hashlib.sha256(text.encode()).hexdigest()


CASES = [
    (True, 5770, {
        "turtle": "7a3d8228d7fe77a9936fb9f4997ac7e3adfb0fdaed7b74afdf211ec80e081409",
        "ntriples": "7c5ede4fe73d54460de184db58fc24653f6803cd0d0fe4aa39d7c8e5678bf362",
        "rdfxml": "79d70b66c3588eebcbf64d1a5ce3a787e1be805abe27a4dbbe0d9c304babee13",
        "n3": "7a3d8228d7fe77a9936fb9f4997ac7e3adfb0fdaed7b74afdf211ec80e081409",
        "jsonld": "JSON-LD does not support RDF 1.2 yet",
        "attributes": "172ead5c86cf9a1dba2c242b35f03efbfa775e375aa20bfd50776511bbc55365",
    }),
    (False, 4770, {
        "turtle": "820476bf999f934b1de8b33193cf315da33a5a38165634e6a9c8c9d6b6386e17",
        "ntriples": "b0ac37c059a9d48707a54835d578268d5321aa826bbcc26f8dc88a98e01b8c44",
        "rdfxml": "8511db78319d7ec5f604a3850e0d3fbfe6c207eccf9d36dddb21b58d3416113e",
        "n3": "820476bf999f934b1de8b33193cf315da33a5a38165634e6a9c8c9d6b6386e17",
        "jsonld": "9bc49d86c15574fa53a20ed76cecae9c4cc5f281e9764bb2c092c6a33276d705",
        "attributes": "98116a8b3aecf4ec96bfce0036d3a50ecafdbcf62aaf0c1e7e957fbf7f37583b",
    }),
]


@pytest.mark.parametrize("triple_terms,results,digests", CASES)
def test_large_report_is_written_as_before(triple_terms, results, digests):
    report = shacl.Shapes.from_turtle(SHAPES).validate_turtle(data(1000, triple_terms))
    assert len(report) == results
    got = {}
    for name in ["turtle", "ntriples", "rdfxml", "n3", "jsonld"]:
        try:
            got[name] = sha(report.serialize(name))
        except OSError as e:
            got[name] = str(e)
    attributes = hashlib.sha256()
    for r in report.results:
        attributes.update(repr([r.focus_node, r.value, r.value_plain, r.path, r.source_shape,
                                r.root_shape, r.component, r.component_iri, r.severity,
                                r.severity_iri, r.message, r.messages]).encode())
    got["attributes"] = attributes.hexdigest()
    assert got == digests
