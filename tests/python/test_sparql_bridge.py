"""SHACL-SPARQL seen from Python: the same shapes and data give the same report in every process,
and a query that does not parse is reported where its author wrote it."""
import os
import subprocess
import sys

import pytest

import shacl

PREFIXES = """@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix ex: <http://example.org/> .
"""
# A SPARQL target whose rows have no ?this but two other bindings: the first projected one
# (?p) gives the focus node. Every focus node violates sh:nodeKind, so the report lists them.
TARGET_SHAPES = PREFIXES + """
ex:S a sh:NodeShape ; sh:nodeKind sh:Literal ;
    sh:target [ sh:select "SELECT ?p ?q WHERE { ?p <http://example.org/knows> ?q }" ] .
"""
KNOWS = PREFIXES + "".join(f"ex:p{i} ex:knows ex:q{i} .\n" for i in range(16))

CHILD = f"""
import shacl
report = shacl.Shapes.from_turtle({TARGET_SHAPES!r}).validate_turtle({KNOWS!r})
print(sorted(r.focus_node for r in report.results))
"""


def test_sparql_target_rows_give_the_same_focus_nodes_in_every_process():
    # Hash tables are seeded per process (the seed moves with address-space randomisation), so
    # the children differ in every seeded order; their reports must not.
    outputs = set()
    for seed in range(6):
        env = dict(os.environ, PYTHONHASHSEED=str(seed))
        run = subprocess.run([sys.executable, "-c", CHILD], env=env, capture_output=True,
                             text=True, check=True)
        outputs.add(run.stdout)
    expected = sorted(f"<http://example.org/p{i}>" for i in range(16))
    assert outputs == {f"{expected}\n"}


QUERY = "SELECT $this WHERE {\n  $this ex:p ?v .\n  FILTR }"


@pytest.mark.parametrize("declare, where", [
    ('[ sh:prefix "ex" ; sh:namespace "http://example.org/" ]', "line 3, column 3: "),
    ('[ sh:prefix "ex" ; sh:namespace "http://example.org/" ] , '
     '[ sh:prefix "sh" ; sh:namespace "http://www.w3.org/ns/shacl#" ]', "line 3, column 3: "),
])
def test_syntax_errors_name_the_query_node_and_the_written_line(declare, where):
    shapes = PREFIXES + f"""
ex:S a sh:NodeShape ; sh:targetNode ex:a ; sh:sparql ex:Check .
ex:Check sh:prefixes ex:Onto ; sh:select \"\"\"{QUERY}\"\"\" .
ex:Onto sh:declare {declare} .
"""
    with pytest.raises(ValueError) as info:
        shacl.Shapes.from_turtle(shapes)
    assert str(info.value).startswith(
        f"SPARQL error: query on <http://example.org/Check>: {where}"), str(info.value)


def test_a_relative_namespace_is_reported_at_its_declaration():
    shapes = PREFIXES + """
ex:S a sh:NodeShape ; sh:targetNode ex:a ; sh:sparql ex:Check .
ex:Check sh:prefixes ex:Onto ; sh:select "SELECT $this WHERE { $this <http://example.org/p> 1 }" .
ex:Onto sh:declare ex:Here .
ex:Here sh:prefix "here" ; sh:namespace "./" .
"""
    with pytest.raises(ValueError) as info:
        shacl.Shapes.from_turtle(shapes)
    assert str(info.value) == ("SPARQL error: invalid prefix declaration <http://example.org/Here>: "
                               "relative IRI <./> without a BASE")
