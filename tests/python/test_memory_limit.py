"""Running out of memory under an address-space limit (as batch schedulers and sandboxes set
one): a SPARQL constraint whose SELECT DISTINCT grows without bound, and a rule that keeps
making triples, raise MemoryError, and the interpreter goes on to validate again."""
import subprocess
import sys
import textwrap

import pytest

resource = pytest.importorskip("resource")

# Run in a child process: the limit applies to the whole process and cannot be lifted.
CHILD = textwrap.dedent(
    """
    import resource, sys
    import shacl

    PREFIXES = "@prefix sh: <http://www.w3.org/ns/shacl#> . @prefix ex: <http://example.org/> .\\n"
    DATA = PREFIXES + "".join(f"ex:n{i} a ex:C ; ex:p {i} .\\n" for i in range(400))
    CASES = {
        "distinct": PREFIXES + '''ex:S sh:targetNode ex:n0 ; sh:sparql [ sh:select \"\"\"
            SELECT DISTINCT $this ?a ?b ?c ?x ?y ?z WHERE { ?a ?p ?x . ?b ?q ?y . ?c ?r ?z }
            \"\"\" ] .''',
        "rule": PREFIXES + '''ex:S sh:targetClass ex:C ; sh:rule [ a sh:SPARQLRule ;
            sh:construct \"\"\"CONSTRUCT { $this <http://example.org/m> [ <http://example.org/v> ?x ] }
            WHERE { ?a ?p ?x . ?b ?q ?y }\"\"\" ] .''',
    }
    limit = int(sys.argv[2])
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    shapes = shacl.Shapes.from_turtle(CASES[sys.argv[1]])
    inference = "rules" if sys.argv[1] == "rule" else "none"
    try:
        shapes.validate_turtle(DATA, inference=inference)
    except MemoryError:
        print("MemoryError")
    small = shacl.Shapes.from_turtle(PREFIXES + "ex:T sh:targetNode ex:n1 ; sh:class ex:C .")
    print("conforms" if small.validate_turtle(DATA).conforms else "fails")
    """
)


@pytest.mark.skipif(sys.platform != "linux", reason="address-space limits as Linux sets them")
@pytest.mark.parametrize("case", ["distinct", "rule"])
def test_out_of_memory_raises_memory_error(case):
    limit = 640 * 1024 * 1024
    done = subprocess.run(
        [sys.executable, "-c", CHILD, case, str(limit)],
        capture_output=True,
        text=True,
        timeout=300,
    )
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.split() == ["MemoryError", "conforms"]
