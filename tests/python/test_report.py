"""Report and Result objects: conformance, truth value, length, reprs, the twelve attributes,
serialisation, immutability and independence of what the attributes hand out."""
import gc
import re

import pytest

import shacl

PREFIXES = """@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
@prefix ex: <http://example.org/> .
"""

SHAPES = PREFIXES + """
ex:PersonShape a sh:NodeShape ;
    sh:targetClass ex:Person ;
    sh:property [
        sh:path ex:age ;
        sh:datatype xsd:integer ;
        sh:message "age is a whole number", "l'âge est un nombre entier"@fr ;
    ] ;
    sh:property [
        sh:path [ sh:inversePath ex:parentOf ] ;
        sh:maxCount 2 ;
    ] ;
    sh:property [
        sh:path ex:email ;
        sh:pattern "@" ;
        sh:severity sh:Warning ;
    ] ;
    sh:property [
        sh:path ex:address ;
        sh:node [ sh:property [ sh:path ex:city ; sh:minCount 1 ] ] ;
    ] .
ex:TagShape a sh:NodeShape ;
    sh:targetNode ex:tagged ;
    sh:property [ sh:path ex:tag ; sh:property [ sh:path ex:label ; sh:minCount 1 ] ] .
"""

DATA = PREFIXES + """
ex:ann a ex:Person ; ex:age "12x"^^xsd:integer ; ex:email "ann.example.org" .
ex:bob a ex:Person ; ex:age 41 .
ex:p1 ex:parentOf ex:bob . ex:p2 ex:parentOf ex:bob . ex:p3 ex:parentOf ex:bob .
[] a ex:Person ; ex:address [ ex:street "Main Street" ] .
ex:tagged ex:tag ex:t1 .
"""


@pytest.fixture(scope="module")
def report():
    return shacl.Shapes.from_turtle(SHAPES).validate_turtle(DATA)


def by_component(report, component):
    return [r for r in report.results if r.component == component]


def test_a_failing_report(report):
    assert report.conforms is False
    assert not report
    assert len(report) == len(report.results) == 5
    assert repr(report) == "<Report conforms=false results=5>"
    assert str(report) == repr(report)


def test_result_texts(report):
    (datatype,) = by_component(report, "DatatypeConstraintComponent")
    assert datatype.focus_node == "<http://example.org/ann>"
    assert datatype.value == '"12x"^^<http://www.w3.org/2001/XMLSchema#integer>'
    assert datatype.value_plain == "12x"
    assert datatype.path == "<http://example.org/age>"
    assert datatype.source_shape.startswith("_:")
    assert datatype.root_shape == "<http://example.org/PersonShape>"
    assert datatype.component_iri == "http://www.w3.org/ns/shacl#DatatypeConstraintComponent"
    assert datatype.severity == "Violation"
    assert datatype.severity_iri == "http://www.w3.org/ns/shacl#Violation"
    assert datatype.messages == ["age is a whole number", "l'âge est un nombre entier"]
    assert datatype.message == "age is a whole number"
    assert repr(datatype) == ('<Result DatatypeConstraintComponent on <http://example.org/ann> '
                              'value="12x"^^<http://www.w3.org/2001/XMLSchema#integer>>')


def test_a_result_without_value(report):
    (count,) = by_component(report, "MaxCountConstraintComponent")
    assert count.value is None and count.value_plain is None
    assert count.path == "^<http://example.org/parentOf>"
    assert count.message is None and count.messages == []
    assert repr(count) == "<Result MaxCountConstraintComponent on <http://example.org/bob> value=->"


def test_a_warning(report):
    (pattern,) = by_component(report, "PatternConstraintComponent")
    assert (pattern.severity, pattern.value_plain) == ("Warning", "ann.example.org")
    assert pattern.severity_iri == "http://www.w3.org/ns/shacl#Warning"


def test_blank_focus_nodes_and_root_shapes(report):
    (node,) = by_component(report, "NodeConstraintComponent")
    assert re.fullmatch(r"_:0_b\d+", node.focus_node)
    assert re.fullmatch(r"_:0_b\d+", node.value)
    assert re.fullmatch(r"0:b\d+", node.value_plain)
    assert node.root_shape == "<http://example.org/PersonShape>"
    # A property shape nested in a property shape still finds the named shape above both.
    (nested,) = [r for r in by_component(report, "MinCountConstraintComponent")
                 if r.focus_node == "<http://example.org/t1>"]
    assert nested.root_shape == "<http://example.org/TagShape>"
    assert nested.source_shape != nested.root_shape


def test_reads_build_new_objects(report):
    first, second = report.results, report.results
    assert first is not second
    assert all(a is not b for a, b in zip(first, second))
    assert [repr(r) for r in first] == [repr(r) for r in second]
    (datatype,) = by_component(report, "DatatypeConstraintComponent")
    messages = datatype.messages
    messages.append("changed")
    assert datatype.messages is not messages and len(datatype.messages) == 2
    first.clear()
    assert len(report.results) == 5
    a, b = datatype.focus_node, datatype.focus_node
    assert a == b and a is not b


def test_results_outlive_their_report():
    report = shacl.Shapes.from_turtle(SHAPES).validate_turtle(DATA)
    results = report.results
    texts = [repr(r) for r in results]
    del report
    gc.collect()
    assert [repr(r) for r in results] == texts


def test_nothing_can_be_changed(report):
    result = report.results[0]
    for target, name in ((report, "conforms"), (report, "results"), (report, "turtle"),
                         (result, "focus_node"), (result, "messages")):
        with pytest.raises(AttributeError):
            setattr(target, name, None)
        with pytest.raises(AttributeError):
            delattr(target, name)
    with pytest.raises(AttributeError):
        result.extra = 1


def test_a_conforming_report():
    report = shacl.Shapes.from_turtle(SHAPES).validate_turtle(PREFIXES + "ex:x ex:p 1 .")
    assert report.conforms is True and report
    assert len(report) == 0 and report.results == []
    assert repr(report) == "<Report conforms=true results=0>"
    assert report.serialize("ntriples").count("\n") == 2


def test_warnings_allowed_conform_but_keep_their_results():
    shapes = shacl.Shapes.from_turtle(SHAPES)
    data = PREFIXES + 'ex:ann a ex:Person ; ex:email "no at sign" .'
    strict, lenient = shapes.validate_turtle(data), shapes.validate_turtle(data,
                                                                           allow_warnings=True)
    assert not strict and strict.conforms is False
    assert lenient and lenient.conforms is True and len(lenient) == 1
    assert "sh:conformanceDisallows sh:Violation" in lenient.turtle
    assert "conformanceDisallows" not in strict.turtle


def test_serialisations(report):
    turtle = report.turtle
    assert turtle.startswith("@prefix sh: <http://www.w3.org/ns/shacl#> .")
    for same in (report.serialize(), report.serialize("turtle"), report.serialize("TURTLE"),
                 report.serialize(format="ttl"), report.serialize("n3")):
        assert same == turtle
    lines = report.serialize("ntriples").splitlines()
    assert lines == sorted(lines) and all(line.endswith(" .") for line in lines)
    assert "@prefix" not in report.serialize("nt")
    assert report.serialize("rdfxml").startswith("<?xml")
    assert report.serialize("json-ld").lstrip().startswith(("[", "{"))


def test_serialisation_errors(report):
    with pytest.raises(ValueError) as info:
        report.serialize("trig")
    assert str(info.value) == ('unsupported format "trig"; use one of turtle, ntriples, '
                               "rdfxml, jsonld, n3")
    with pytest.raises(ValueError):
        report.serialize("nquads")
    with pytest.raises(TypeError) as info:
        report.serialize(None)
    assert info.value.__notes__ == ["while processing 'format'"]


def test_json_ld_refuses_a_report_holding_a_triple_term():
    shapes = shacl.Shapes.from_turtle(
        PREFIXES + "ex:S a sh:NodeShape ; sh:targetNode <<( ex:a ex:b ex:c )>> ; "
        "sh:nodeKind sh:IRI .")
    report = shapes.validate_turtle("")
    assert "<<( <http://example.org/a> <http://example.org/b> <http://example.org/c> )>>" in (
        report.serialize("ntriples"))
    with pytest.raises(OSError) as info:
        report.serialize("jsonld")
    assert str(info.value) == "JSON-LD does not support RDF 1.2 yet"


def test_attribute_docstrings():
    docs = {name: getattr(shacl.Result, name).__doc__ for name in (
        "focus_node", "value", "component", "component_iri", "severity", "severity_iri",
        "message", "messages")}
    assert docs == {
        "focus_node": "The node the violation is about, in N-Triples syntax.",
        "value": "The offending value, if the constraint named one, in N-Triples syntax.",
        "component": "Local name of the constraint component, e.g. `MinCountConstraintComponent`.",
        "component_iri": "The same as a full IRI, which is the only way to tell two custom\n"
                         "constraint components apart when their local names collide.",
        "severity": "Local name of the severity: `Violation`, `Warning` or `Info`.",
        "severity_iri": "The severity as a full IRI.",
        "message": "The first `sh:message`, or `None`. Kept for convenience; `messages`\n"
                   "holds all of them, which matters when a shape carries one per language.",
        "messages": "Every `sh:message` on the result, in the order the shape declared them.",
    }
    flat = {n: " ".join(getattr(shacl.Result, n).__doc__.split()) for n in (
        "value_plain", "path", "source_shape", "root_shape")}
    assert "`12x`" in flat["value_plain"] and "quotation mark" in flat["value_plain"]
    assert "SPARQL property-path syntax" in flat["path"] and "blank node" in flat["path"]
    assert "use `root_shape`" in flat["source_shape"]
    assert "walking `sh:property` upwards" in flat["root_shape"]
    assert shacl.Report.conforms.__doc__ == "True when nothing of blocking severity was reported."
    assert shacl.Report.turtle.__doc__ == 'The report as Turtle, equivalent to `serialize("turtle")`.'
    assert shacl.Report.results.__doc__ is None
    serialize = shacl.Report.serialize
    assert serialize.__text_signature__ == '($self, format="turtle")'
    assert serialize.__doc__.split("\n")[0] == (
        "The SHACL validation report as an RDF graph, serialised.")
    assert all(f"`{name}`" in serialize.__doc__ for name in (
        "turtle", "ntriples", "rdfxml", "jsonld", "n3"))
