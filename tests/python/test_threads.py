"""Threads: validation runs with the interpreter lock released, and one Shapes object serves
several threads at once with the reports of a sequential run."""
import threading

import shacl
from lock_check import ticks_inside

SHAPES = """@prefix sh: <http://www.w3.org/ns/shacl#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .
@prefix ex: <http://example.org/> .
ex:ItemShape a sh:NodeShape ;
    sh:targetClass ex:Item ;
    sh:property [ sh:path ex:count ; sh:datatype xsd:integer ; sh:minInclusive 0 ;
                  sh:maxCount 1 ] ;
    sh:property [ sh:path ex:label ; sh:minCount 1 ; sh:pattern "^[a-z]+$" ] .
"""


def data(items, seed=0):
    lines = ["@prefix ex: <http://example.org/> ."]
    for i in range(items):
        label = "" if (i + seed) % 5 == 0 else f'; ex:label "{"bad label" if i % 7 == seed else "ok"}"'
        lines.append(f"ex:i{i} a ex:Item ; ex:count {(i * 31 + seed) % 11 - 2} {label} .")
        if i % 13 == 0:
            lines.append(f"[] a ex:Item ; ex:count {i} .")
    return "\n".join(lines)


def test_another_thread_runs_while_one_validates():
    shapes = shacl.Shapes.from_turtle(SHAPES)
    text = data(30000)
    ticks, report = ticks_inside(lambda: shapes.validate_turtle(text))
    assert ticks > 10
    assert not report.conforms


def test_another_thread_runs_while_one_compiles():
    text = SHAPES + "".join(f"ex:S{i} a sh:NodeShape ; sh:targetNode ex:n{i} ; sh:property [ "
                            f"sh:path ex:p{i} ; sh:minCount 1 ] .\n" for i in range(15000))
    ticks, shapes = ticks_inside(lambda: shacl.Shapes.from_turtle(text))
    assert ticks > 10
    assert len(shapes) == 30003


def test_threads_sharing_one_shapes_get_the_sequential_reports():
    shapes = shacl.Shapes.from_turtle(SHAPES)
    texts = [data(400, seed) for seed in range(6)] * 2
    sequential = [shapes.validate_turtle(t).serialize("ntriples") for t in texts]
    concurrent = [None] * len(texts)
    barrier = threading.Barrier(len(texts))

    def validate(i):
        barrier.wait()
        concurrent[i] = shapes.validate_turtle(texts[i]).serialize("ntriples")

    threads = [threading.Thread(target=validate, args=(i,)) for i in range(len(texts))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert concurrent == sequential
    assert len(set(sequential)) == 6
