"""Running out of memory under an address-space limit (as batch schedulers and sandboxes set
one): a SPARQL constraint whose SELECT DISTINCT grows without bound, and a rule that keeps
making triples, raise MemoryError, worker threads that cannot be created raise OSError, and the
interpreter goes on to validate again."""
import os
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


# A child that limits its address space to what it maps now plus a margin before its first call,
# so that the worker pool's threads, which it starts then, may not fit.
THREADS_CHILD = textwrap.dedent(
    """
    import resource, sys
    import shacl

    SHAPES = ("@prefix sh: <http://www.w3.org/ns/shacl#> .\\n"
              "<http://e/S> a sh:NodeShape ; sh:targetClass <http://e/C> ; sh:maxCount 0 ;"
              " sh:path <http://e/p> .")
    path, margin = sys.argv[1], int(sys.argv[2])
    mapped = next(int(line.split()[1]) * 1024 for line in open("/proc/self/status")
                  if line.startswith("VmSize:"))
    resource.setrlimit(resource.RLIMIT_AS, (mapped + margin, resource.RLIM_INFINITY))
    try:
        print(len(shacl.Shapes.from_turtle(SHAPES).validate_file(path)))
    except (MemoryError, OSError) as error:
        print(type(error).__name__, error)
    resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
    print(len(shacl.Shapes.from_turtle(SHAPES).validate_file(path)))
    """
)


@pytest.mark.skipif(sys.platform != "linux", reason="address-space limits as Linux sets them")
@pytest.mark.skipif(len(os.sched_getaffinity(0)) < 2, reason="one thread: no worker to start")
def test_worker_threads_that_cannot_be_created_raise_os_error(tmp_path):
    # A file loaded on every core; under the tighter limits the pool's threads cannot be created
    # (OSError), under the looser ones memory runs out (MemoryError) or the load succeeds. The
    # process is never ended nor left unusable: with the limit lifted it validates the file.
    # Margins stop at 16 MiB: past them the pool starts and the load runs until memory is
    # exhausted, and then oneTBB's own bookkeeping (a task, a task pool, the exception a worker
    # thread passes on) may fail to allocate too, which ends the process or leaves the load
    # waiting; with oneTBB's allocator that is rare, not excluded.
    data = tmp_path / "data.ttl"
    data.write_text("@prefix e: <http://e/> .\n" + "".join(
        f"e:s{i} a e:C ; e:p [ e:q {i} ] , \"v{i}\" .\n" for i in range(40000)))
    assert data.stat().st_size > 1 << 20
    outcomes = []
    for margin in (0, 1, 2, 4, 8, 16):
        done = subprocess.run([sys.executable, "-c", THREADS_CHILD, str(data), str(margin << 20)],
                              capture_output=True, text=True, timeout=300)
        assert done.returncode == 0, (margin, done.stdout, done.stderr[-2000:])
        first, again = done.stdout.splitlines()
        assert first == "40000" or first.startswith(("MemoryError", "OSError")), (margin, first)
        assert again == "40000", margin
        outcomes.append(first)
    assert "OSError cannot start the worker threads: Resource temporarily unavailable" in outcomes
