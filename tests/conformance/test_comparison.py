"""The runners' own comparison: reports reduce to the compared triples and compare up to
blank-node names only."""
from rdf import Graph, isomorphic, parse
from reports import expected_report, produced_report

SH = "@prefix sh: <http://www.w3.org/ns/shacl#> . @prefix ex: <http://example.org/> .\n"


def test_isomorphism_tells_graphs_apart():
    a = parse(SH + "[] ex:p [ ex:q 1 ] .")
    assert isomorphic(a, parse(SH + "_:x ex:p _:y . _:y ex:q 1 ."))
    assert not isomorphic(a, parse(SH + "_:x ex:p _:y . _:y ex:q 2 ."))
    assert not isomorphic(a, parse(SH + "_:x ex:p _:x . _:x ex:q 1 ."))


REPORT = ("<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>",
          "<http://www.w3.org/ns/shacl#ValidationReport>")


def reduced_pair(expected_text, produced_text):
    graph = Graph(parse(SH + expected_text))
    expected = expected_report(graph, graph.subjects(*REPORT)[0])
    produced_ntriples = "".join(" ".join(t) + " .\n" for t in parse(SH + produced_text))
    return expected, produced_report(produced_ntriples, expected)


def test_details_other_predicates_and_unexpected_messages_are_dropped():
    expected, produced = reduced_pair(
        '[ a sh:ValidationReport ; sh:result [ sh:focusNode ex:a ; sh:resultMessage "kept" ] ] .',
        '[ a sh:ValidationReport ; sh:result [ sh:focusNode ex:a ; sh:resultMessage "kept", '
        '"extra" ; sh:detail [ sh:focusNode ex:b ] ; ex:other 1 ] ] .')
    assert isomorphic(expected, produced)
    assert len(produced) == 4


def test_each_result_gets_its_own_copy_of_a_shared_path():
    expected, produced = reduced_pair(
        "_:rep a sh:ValidationReport ; sh:result [ sh:resultPath _:path ], "
        "[ sh:resultPath _:path ] . _:path sh:inversePath ex:p .",
        "[ a sh:ValidationReport ; sh:result [ sh:resultPath [ sh:inversePath ex:p ] ], "
        "[ sh:resultPath [ sh:inversePath ex:p ] ] ] .")
    assert isomorphic(expected, produced)
    assert len(produced) == 7
