"""The Shapes class: compiling from files and from text in every syntax, length, truth value,
repr, and the errors of each road."""
import gzip
import os
import pathlib

import pytest

import shacl

SH = "http://www.w3.org/ns/shacl#"
RDF_TYPE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"

# One node shape with one property shape, in each input syntax.
TURTLE = f"""@prefix sh: <{SH}> .
<http://example.org/S> a sh:NodeShape ;
    sh:targetClass <http://example.org/C> ;
    sh:property [ sh:path <http://example.org/p> ; sh:minCount 1 ] .
"""
NQUADS = f"""<http://example.org/S> <{RDF_TYPE}> <{SH}NodeShape> <http://example.org/g> .
<http://example.org/S> <{SH}targetClass> <http://example.org/C> .
<http://example.org/S> <{SH}property> _:p <http://example.org/g> .
_:p <{SH}path> <http://example.org/p> .
_:p <{SH}minCount> "1"^^<http://www.w3.org/2001/XMLSchema#integer> .
"""
TRIG = "<http://example.org/g> {\n" + TURTLE.split("\n", 1)[1] + "}\n"
TRIG = f"@prefix sh: <{SH}> .\n" + TRIG
JSONLD = f"""{{"@id": "http://example.org/S", "@type": "{SH}NodeShape",
  "{SH}targetClass": {{"@id": "http://example.org/C"}},
  "{SH}property": {{"{SH}path": {{"@id": "http://example.org/p"}}, "{SH}minCount": 1}}}}"""
RDFXML = f"""<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:sh="{SH}">
  <sh:NodeShape rdf:about="http://example.org/S">
    <sh:targetClass rdf:resource="http://example.org/C"/>
    <sh:property><rdf:Description><sh:path rdf:resource="http://example.org/p"/>
      <sh:minCount rdf:datatype="http://www.w3.org/2001/XMLSchema#integer">1</sh:minCount>
    </rdf:Description></sh:property>
  </sh:NodeShape>
</rdf:RDF>"""

SYNTAXES = [
    ("turtle", TURTLE), ("TTL", TURTLE), ("Turtle", TURTLE), ("nt", NQUADS.replace(
        " <http://example.org/g> .", " .")), ("n-quads", NQUADS), ("nq", NQUADS), ("trig", TRIG),
    ("json-ld", JSONLD), ("jsonld", JSONLD), ("rdf/xml", RDFXML), ("xml", RDFXML), ("n3", TURTLE),
]


@pytest.mark.parametrize("name, text", SYNTAXES)
def test_from_text_reads_every_syntax(name, text):
    shapes = shacl.Shapes.from_text(text, format=name)
    assert len(shapes) == 2
    assert repr(shapes) == "<Shapes 2 compiled>"


def test_from_turtle_and_from_text_agree():
    assert len(shacl.Shapes.from_turtle(TURTLE)) == len(shacl.Shapes.from_text(TURTLE)) == 2


def test_an_empty_shape_set_has_length_zero_and_is_false(empty_shapes):
    assert len(empty_shapes) == 0
    assert not empty_shapes
    assert repr(empty_shapes) == "<Shapes 0 compiled>"
    assert str(empty_shapes) == repr(empty_shapes)
    assert shacl.Shapes.from_turtle(TURTLE)


def test_shapes_reached_only_through_other_shapes_count():
    text = f"""@prefix sh: <{SH}> . @prefix ex: <http://example.org/> .
ex:S a sh:NodeShape ; sh:targetNode ex:x ; sh:node ex:N ;
    sh:property [ sh:path ex:p ; sh:node [ sh:property [ sh:path ex:q ] ] ] .
ex:N sh:class ex:C .
"""
    assert len(shacl.Shapes.from_turtle(text)) == 5


def test_compiling_is_not_cached():
    first, second = shacl.Shapes.from_turtle(TURTLE), shacl.Shapes.from_turtle(TURTLE)
    assert first is not second and len(first) == len(second)


@pytest.fixture
def shapes_files(tmp_path):
    plain = tmp_path / "shapes.ttl"
    plain.write_text(TURTLE, encoding="utf-8")
    zipped = tmp_path / "shapes.TTL.GZ"
    zipped.write_bytes(gzip.compress(TURTLE.encode()))
    nquads = tmp_path / "shapes.nq"
    nquads.write_text(NQUADS, encoding="utf-8")
    return plain, zipped, nquads


def test_from_file_takes_the_syntax_from_the_name(shapes_files):
    for path in shapes_files:
        for given in (str(path), os.fsencode(path), pathlib.Path(path)):
            assert len(shacl.Shapes.from_file(given)) == 2


def test_from_file_failures(tmp_path):
    missing = tmp_path / "missing.ttl"
    with pytest.raises(OSError) as info:
        shacl.Shapes.from_file(str(missing))
    assert type(info.value) is OSError
    assert str(info.value).startswith(f"{missing}: ")
    assert info.value.errno is None
    text_file = tmp_path / "shapes.txt"
    text_file.write_text(TURTLE, encoding="utf-8")
    with pytest.raises(ValueError) as info:
        shacl.Shapes.from_file(str(text_file))
    assert str(info.value) == f"parse error: unknown RDF syntax for {text_file}"
    broken = tmp_path / "broken.ttl.gz"
    broken.write_bytes(b"\x1f\x8b\x08\x00 not really gzip")
    with pytest.raises(OSError):
        shacl.Shapes.from_file(str(broken))


@pytest.mark.parametrize("call, start", [
    (lambda: shacl.Shapes.from_turtle("<a> <b> ."), "parse error: http://shacl.example/shapes: "),
    (lambda: shacl.Shapes.from_text("{", format="jsonld"), "parse error: "),
    (lambda: shacl.Shapes.from_turtle(TURTLE, base="relative/base"),
     "parse error: invalid base IRI relative/base: "),
    (lambda: shacl.Shapes.from_turtle(
        f"@prefix sh: <{SH}> . <http://e/S> a sh:NodeShape ; sh:minCount -1 ."),
     "invalid shapes graph: "),
    (lambda: shacl.Shapes.from_turtle(
        f"@prefix sh: <{SH}> . <http://e/S> a sh:NodeShape ; sh:targetNode <http://e/x> ; "
        'sh:sparql [ sh:select "SELEC ?this" ] .'),
     "SPARQL error: "),
])
def test_documents_and_shapes_that_are_refused(call, start):
    with pytest.raises(ValueError) as info:
        call()
    assert type(info.value) is ValueError
    assert str(info.value).startswith(start), str(info.value)
