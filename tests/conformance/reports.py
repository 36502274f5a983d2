"""Validation reports compared at full compliance: the expected report of a manifest entry and the
produced one are reduced to the same triples, then compared up to blank-node names."""
from rdf import RDF, SH, Graph, is_blank, iri, parse

# The predicates a report is compared on; sh:detail and everything else is dropped.
KEPT = {iri(RDF + "type")} | {iri(SH + name) for name in (
    "result", "conforms", "focusNode", "resultPath", "resultSeverity", "sourceConstraint",
    "sourceConstraintComponent", "sourceShape", "value", "resultMessage")}
RESULT_PATH = iri(SH + "resultPath")
RESULT_MESSAGE = iri(SH + "resultMessage")


def copy_structure(graph, node, prefix, out, depth=0):
    """The blank-node structure under `node`, copied with labels of its own, so that each result
    holds its own copy of a path even where the source shares one. Returns the copy's head."""
    if not is_blank(node) or depth > 64:
        return node
    copy = f"_:{prefix}x{node[2:]}"
    for p, o in graph.pairs(node):
        out.add((copy, p, copy_structure(graph, o, prefix, out, depth + 1)))
    return copy


def reduce_report(graph, report, messages=None):
    """The report node's kept triples, those of its results, and a copy of each result path.
    With `messages`, only result messages in that set are kept."""
    out = set()
    for p, o in graph.pairs(report):
        if p in KEPT:
            out.add((report, p, o))
    for n, result in enumerate(graph.objects(report, iri(SH + "result"))):
        for p, o in graph.pairs(result):
            if p not in KEPT:
                continue
            if p == RESULT_PATH:
                o = copy_structure(graph, o, f"r{n}", out)
            if p == RESULT_MESSAGE and messages is not None and o not in messages:
                continue
            out.add((result, p, o))
    return out


def expected_report(manifest, node):
    return reduce_report(manifest, node)


def produced_report(ntriples, expected):
    """The reduced form of a report serialised as N-Triples; result messages are kept only where
    the expected report has the same one."""
    graph = Graph(parse(ntriples, "ntriples"))
    reports = graph.subjects(iri(RDF + "type"), iri(SH + "ValidationReport"))
    assert len(reports) == 1, reports
    messages = {o for _, p, o in expected if p == RESULT_MESSAGE}
    return reduce_report(graph, reports[0], messages)


def describe(triples):
    return "\n".join(" ".join(t) for t in sorted(triples))
