// The validation report graph: the report node, one node per result (details nested), result
// paths as SHACL path structures, with blank nodes labelled r{n} and r{n}_p{k}.
//
//   rdf::TextGraph g = build_report_graph(sorted_results, conforms, allow_warnings, source);
#pragma once

#include <cstdint>
#include <span>

#include "lib/term/text_graph.h"
#include "src/shapes/shape_set.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"
#include "src/validate/results.h"

namespace shacl {

// Blank nodes of the shapes graph are expanded at copy depths 0 to PATH_COPY_MAX_DEPTH - 1.
inline constexpr uint32_t PATH_COPY_MAX_DEPTH = 64;

// What the report graph is written from.
struct ReportSource {
  const TermStore& store;
  const Vocabulary& vocabulary;
  const Graph& shapes_graph;
  const ShapeSet& shape_set;
};

// The report of `results` (in result order). With allow_warnings the report states that
// sh:Violation disallows conformance. With two threads or more and many results, the
// results' triples are made on the worker pool (at most `threads` at once); the graph is the
// one a single pass makes, triples and labels alike. Its texts join those already in `texts`.
rdf::TextGraph build_report_graph(std::span<const ValidationResult> results, bool conforms,
                                  bool allow_warnings, const ReportSource& source,
                                  uint32_t threads = 1, rdf::TextPool texts = {});

}  // namespace shacl
