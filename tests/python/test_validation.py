"""The validation calls of Shapes: text, Turtle and files, inference, the result cap, blank-node
scopes and base IRIs, and their errors."""
import gzip

import pytest

import shacl

PREFIXES = """@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix ex: <http://example.org/> .
"""
SHAPES = PREFIXES + """
ex:NamedShape a sh:NodeShape ;
    sh:targetClass ex:Named ;
    sh:property [ sh:path ex:name ; sh:minCount 1 ] .
"""
# Three nameless ex:Named nodes, one of them only by the domain of ex:nick.
DATA = PREFIXES + """
ex:a a ex:Named .
ex:b a ex:Named .
ex:nick rdfs:domain ex:Named .
ex:c ex:nick "cee" .
ex:d a ex:Named ; ex:name "Dee" .
"""
NTRIPLES = """<http://example.org/a> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://example.org/Named> .
"""


@pytest.fixture(scope="module")
def shapes():
    return shacl.Shapes.from_turtle(SHAPES)


def focus_nodes(report):
    return sorted(r.focus_node for r in report.results)


def test_text_turtle_and_file_give_the_same_report(shapes, tmp_path):
    path = tmp_path / "data.ttl"
    path.write_text(DATA)
    zipped = tmp_path / "data.ttl.gz"
    zipped.write_bytes(gzip.compress(DATA.encode()))
    reports = [shapes.validate_turtle(DATA), shapes.validate_text(DATA),
               shapes.validate_text(DATA, "TTL"), shapes.validate_file(str(path)),
               shapes.validate_file(zipped)]
    texts = {r.serialize("ntriples") for r in reports}
    assert len(texts) == 1
    assert focus_nodes(reports[0]) == ["<http://example.org/a>", "<http://example.org/b>"]


def test_other_syntaxes(shapes):
    report = shapes.validate_text(NTRIPLES, format="nt")
    assert focus_nodes(report) == ["<http://example.org/a>"]
    with pytest.raises(ValueError) as info:
        shapes.validate_text(DATA, format="ntriples")
    assert str(info.value).startswith("parse error: http://shacl.example/data: ")


@pytest.mark.parametrize("inference, nodes", [
    ("none", 2), ("", 2), ("NONE", 2), ("rdfs", 3), ("RDFS", 3), ("rules", 2),
    ("rules-iterated", 2), ("Rules_Iterated", 2),
])
def test_inference_modes(shapes, inference, nodes):
    assert len(shapes.validate_turtle(DATA, inference=inference)) == nodes


def test_rules_modes_apply_the_rules():
    with_rules = shacl.Shapes.from_turtle(SHAPES + """
ex:NamedShape sh:rule [ a sh:TripleRule ; sh:subject sh:this ; sh:predicate ex:name ;
    sh:object "x" ] .
""")
    # The rule names every ex:Named node before validation; without it two have no name.
    for inference in ("rules", "rules-iterated"):
        assert len(with_rules.validate_turtle(DATA, inference=inference)) == 0
    assert len(with_rules.validate_turtle(DATA, inference="none")) == 2
    assert len(with_rules.validate_turtle(DATA, inference="rdfs")) == 3
    deactivated = shacl.Shapes.from_turtle(SHAPES + """
ex:NamedShape sh:rule [ a sh:TripleRule ; sh:deactivated true ; sh:subject sh:this ;
    sh:predicate ex:name ; sh:object "x" ] .
""")
    assert len(deactivated.validate_turtle(DATA, inference="rules")) == 2


def test_max_results(shapes):
    assert len(shapes.validate_turtle(DATA, max_results=None)) == 2
    assert len(shapes.validate_turtle(DATA, max_results=1)) == 1
    capped = shapes.validate_turtle(DATA, max_results=0)
    assert len(capped) == 0 and capped.conforms is False


def test_the_same_call_gives_the_same_report(shapes):
    data = PREFIXES + "[] a ex:Named . [] a ex:Named ; ex:name [] ."
    first, second = shapes.validate_turtle(data), shapes.validate_turtle(data)
    assert first.serialize("ntriples") == second.serialize("ntriples")
    assert focus_nodes(first) == focus_nodes(second)
    assert all(node.startswith("_:0_b") for node in focus_nodes(first))


def test_data_blank_nodes_never_meet_shapes_blank_nodes():
    # The shapes and the data both use the label _:x; they are different nodes.
    shapes = shacl.Shapes.from_turtle(PREFIXES + """
_:x a sh:NodeShape ; sh:targetClass ex:Named ; sh:property [ sh:path ex:name ; sh:minCount 1 ] .
""")
    report = shapes.validate_turtle(PREFIXES + "_:x a ex:Named .")
    (result,) = report.results
    assert result.focus_node != result.root_shape
    assert result.focus_node.startswith("_:0_") and result.source_shape.startswith("_:1_")


def test_relative_iris_resolve_against_the_data_base(shapes):
    report = shapes.validate_turtle(PREFIXES + "<#thing> a ex:Named .")
    assert focus_nodes(report) == ["<http://shacl.example/data#thing>"]
    report = shapes.validate_turtle(PREFIXES + "<#thing> a ex:Named .", base="http://other.example/")
    assert focus_nodes(report) == ["<http://other.example/#thing>"]
    shapes_relative = shacl.Shapes.from_turtle(PREFIXES + "<#S> a sh:NodeShape ; "
                                               "sh:targetNode ex:x ; sh:class ex:C .")
    (result,) = shapes_relative.validate_turtle("").results
    assert result.source_shape == "<http://shacl.example/shapes#S>"
    shapes_based = shacl.Shapes.from_text(PREFIXES + "<#S> a sh:NodeShape ; "
                                          "sh:targetNode ex:x ; sh:class ex:C .",
                                          base="http://shapes.example/here")
    (result,) = shapes_based.validate_turtle("").results
    assert result.source_shape == "<http://shapes.example/here#S>"


def test_validation_errors(shapes, tmp_path):
    with pytest.raises(OSError) as info:
        shapes.validate_file(str(tmp_path / "absent.ttl"))
    assert str(info.value).startswith(f"{tmp_path / 'absent.ttl'}: ")
    with pytest.raises(ValueError) as info:
        shapes.validate_turtle("ex:a ex:b ex:c .")
    assert str(info.value).startswith("parse error: ")
    with pytest.raises(ValueError) as info:
        shapes.validate_turtle("", base="::")
    assert str(info.value).startswith("parse error: invalid base IRI ::: ")


def test_validate_reads_shapes_and_data_from_files(tmp_path):
    shapes, data = tmp_path / "shapes.ttl", tmp_path / "data.ttl"
    shapes.write_text(SHAPES)
    data.write_text(DATA)
    report = shacl.validate(data, shapes)
    assert focus_nodes(report) == ["<http://example.org/a>", "<http://example.org/b>"]
    assert len(shacl.validate(str(data), str(shapes), "rdfs", None, False)) == 3
    assert len(shacl.validate(data, shapes, max_results=1)) == 1


def test_validate_without_shapes_path_reads_the_data_file_twice(tmp_path):
    # _:s is a shape when read as shapes and a nameless ex:Named when read as data: two nodes.
    both = tmp_path / "both.ttl"
    both.write_text(PREFIXES + "_:s a sh:NodeShape, ex:Named ; sh:targetClass ex:Named ; "
                    "sh:class ex:Other .")
    (result,) = shacl.validate(both).results
    assert (result.focus_node, result.source_shape) == ("_:0_b1", "_:1_b0")


@pytest.mark.parametrize("types, focus", [
    ("rdfs:Class", ["<http://example.org/x>"]),
    ("owl:Class", ["<http://example.org/x>"]),
    ("ex:Meta", ["<http://example.org/x>"]),  # ex:Meta rdfs:subClassOf rdfs:Class
    ("ex:Other", []),
    ("sh:NodeShape", []),
])
def test_a_shape_that_is_a_class_targets_its_instances(types, focus):
    shapes = shacl.Shapes.from_turtle(PREFIXES + f"""
@prefix owl: <http://www.w3.org/2002/07/owl#> .
ex:Meta rdfs:subClassOf rdfs:Class .
ex:Thing a {types}, sh:NodeShape ; sh:property [ sh:path ex:name ; sh:minCount 1 ] .
""")
    data = PREFIXES + 'ex:x a ex:Thing . ex:y a ex:Thing ; ex:name "y" .'
    report = shapes.validate_turtle(data)
    assert focus_nodes(report) == focus
    assert report.conforms == (not focus)


@pytest.mark.parametrize("constraint, value, conforms", [
    # Decimals and integers beyond the fixed-point form compare by their exact values.
    ("sh:minExclusive 0", '"0.0000000000000000001"^^xsd:decimal', True),
    ("sh:minExclusive 0", '"0.000000000000000001"^^xsd:decimal', True),  # control: 18 digits
    ("sh:minExclusive 0", '"-0.0000000000000000001"^^xsd:decimal', False),
    ("sh:maxExclusive 0.0000000000000000002", '"0.0000000000000000001"^^xsd:decimal', True),
    ("sh:minInclusive 0.5", '"123456789012345678901"^^xsd:integer', True),
    ("sh:minInclusive 0.5", '"12345678901234567890"^^xsd:integer', True),  # control: 20 digits
    ("sh:maxInclusive 0.5", '"123456789012345678901"^^xsd:integer', False),
    # xsd:float is rounded to single precision when read; xsd:double is not.
    ("sh:maxInclusive 16777216", '"16777217"^^xsd:float', True),
    ("sh:maxInclusive 16777216", '"16777217"^^xsd:double', False),
    ("sh:maxInclusive 16777216", '"16777218"^^xsd:float', False),
    ('sh:minInclusive "0.1"^^xsd:float', '"0.1"^^xsd:double', False),
    ('sh:minInclusive "0.1"^^xsd:float', '"0.1"^^xsd:float', True),
])
def test_range_constraints_on_exact_numbers_and_floats(constraint, value, conforms):
    prefixes = PREFIXES + "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
    shapes = shacl.Shapes.from_turtle(prefixes + f"""
ex:S sh:targetNode ex:a ; sh:property [ sh:path ex:p ; {constraint} ] .
""")
    report = shapes.validate_turtle(prefixes + f"ex:a ex:p {value} .")
    assert report.conforms == conforms


def test_patterns_with_back_references_and_the_match_limit():
    shapes = shacl.Shapes.from_turtle(PREFIXES + r"""
ex:S sh:targetNode ex:a ; sh:property ex:P .
ex:P sh:path ex:p ; sh:pattern "^(a+)+\\1$" .
""")
    report = shapes.validate_turtle(PREFIXES + 'ex:a ex:p "aaaa", "aab" .')
    assert [r.value for r in report.results] == ['"aab"']
    hostile = "a" * 40 + "b"
    with pytest.raises(ValueError) as info:
        shapes.validate_turtle(PREFIXES + f'ex:a ex:p "{hostile}" .')
    assert str(info.value) == (
        r'invalid shapes graph: sh:pattern "^(a+)+\\1$" of shape <http://example.org/P> on the '
        f'value "{hostile}": the search reached a limit of the backtracking engine '
        "(match limit exceeded)")


@pytest.mark.parametrize("pattern,flags,failing", [
    # RE2 syntax beyond XPath, read as RE2 reads it; an XPath-only control beside each.
    (r"\\bcat\\b", "", ['"CAT"', '"concat"']),
    (r"cat", "", ['"CAT"']),
    (r"^(?i)cat$", "", ['"concat"']),
    (r"^cat$", "i", ['"concat"']),
    (r"(?-i)^cat$", "i", ['"CAT"', '"concat"']),
    (r"^[[:alpha:]]+$", "", []),
    (r"^\\p{Latin}+$", "", []),
    (r"^c\\Qat\\E$", "x", ['"CAT"', '"concat"']),
])
def test_patterns_in_re2_syntax_beyond_xpath(pattern, flags, failing):
    assert pattern_failures(pattern, flags, '"cat", "CAT", "concat"') == sorted(failing)


def pattern_failures(pattern, flags, values):
    """The values of ex:p that fail sh:pattern `pattern` with sh:flags `flags`, sorted."""
    shapes = shacl.Shapes.from_turtle(PREFIXES + f"""
ex:S sh:targetNode ex:a ; sh:property ex:P .
ex:P sh:path ex:p ; sh:pattern "{pattern}" ; sh:flags "{flags}" .
""")
    report = shapes.validate_turtle(PREFIXES + f"ex:a ex:p {values} .")
    return sorted(r.value for r in report.results)


@pytest.mark.parametrize("pattern,flags,failing", [
    # Block escapes, with a category beside them.
    (r"^\\p{IsBasicLatin}+$", "", ['"caf\u00e9"', '"\u03b1\u03b2"']),
    (r"^\\P{IsGreek}+$", "", ['"\u03b1\u03b2"']),
    (r"^\\p{L}+$", "", []),
    # The flag i folds characters, not categories.
    (r"^\\p{Lu}", "i", ['"cat"', '"caf\u00e9"', '"\u03b1\u03b2"']),
    (r"^\\p{Lu}", "", ['"cat"', '"caf\u00e9"', '"\u03b1\u03b2"']),
    (r"^C", "i", ['"\u03b1\u03b2"']),
    # Counts above 1000, nested counts with a large product, and one within RE2's limits.
    (r"^.{0,5000}$", "", []),
    (r"^.{1001,}$", "", ['"Cat"', '"cat"', '"caf\u00e9"', '"\u03b1\u03b2"']),
    (r"^([a-z]{1,10}){1,200}$", "", ['"Cat"', '"caf\u00e9"', '"\u03b1\u03b2"']),
    (r"^([a-z]{1,10}){1,100}$", "", ['"Cat"', '"caf\u00e9"', '"\u03b1\u03b2"']),
])
def test_block_escapes_flag_i_and_large_counts(pattern, flags, failing):
    values = '"cat", "Cat", "caf\u00e9", "\u03b1\u03b2"'
    assert pattern_failures(pattern, flags, values) == sorted(failing)


def test_octal_escapes_in_patterns_are_refused():
    with pytest.raises(ValueError, match=r"invalid sh:pattern: invalid escape \\0"):
        shacl.Shapes.from_turtle(PREFIXES + r"""
ex:S sh:targetNode ex:a ; sh:property [ sh:path ex:p ; sh:pattern "\\012" ] .
""").validate_turtle(PREFIXES + 'ex:a ex:p "x" .')


def test_a_sparql_regex_that_reaches_the_match_limit_fails_the_validation():
    # The FILTER would keep the row if the limit read as false: an error, never a verdict.
    shapes = shacl.Shapes.from_turtle(PREFIXES + r'''
ex:S sh:targetNode ex:a ; sh:sparql [ sh:select """
    SELECT $this ?value WHERE { $this ex:p ?value FILTER(!REGEX(?value, "^(a+)+\\\\1$")) }""" ;
  sh:prefixes ex: ] .
ex: sh:declare [ sh:prefix "ex" ; sh:namespace "http://example.org/" ] .
''')
    report = shapes.validate_turtle(PREFIXES + 'ex:a ex:p "aaaa", "aab" .')
    assert [r.value for r in report.results] == ['"aab"']
    with pytest.raises(ValueError) as info:
        shapes.validate_turtle(PREFIXES + 'ex:a ex:p "%s" .' % ("a" * 40 + "b"))
    assert str(info.value) == (
        r'SPARQL error: REGEX with the pattern "^(a+)+\\1$": the search reached a limit of the '
        "backtracking engine (match limit exceeded)")
