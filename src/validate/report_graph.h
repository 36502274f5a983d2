// The validation report graph: the report node, one node per result (details nested), result
// paths as SHACL path structures, with blank nodes labelled r{n} and r{n}_p{k}.
//
// While the run's store is at hand, the plan of the graph is made (texts of terms, path
// structures); the graph is made from the plan alone, when it is asked for:
//
//   make_graph_plan(sorted_results, conforms, allow_warnings, source, threads, ntriples, report);
//   rdf::TextGraph g = build_report_graph(report.graph_plan, report.texts);
#pragma once

#include <cstdint>
#include <span>

#include "lib/term/text_graph.h"
#include "src/shapes/shape_set.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"
#include "src/validate/records.h"
#include "src/validate/report.h"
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

// The plan of the report of `results` (in result order) into `report.graph_plan`, its texts
// into `report.texts` through `ntriples`; the texts of focus nodes, values and source shapes are
// those of `report.records`, the records of `results`. With allow_warnings the report states that
// sh:Violation disallows conformance. The graph is made on at most `threads`.
void make_graph_plan(OrderedResults results, bool conforms, bool allow_warnings,
                     const ReportSource& source, uint32_t threads, NTriplesTexts& ntriples,
                     Report& report);

// The report graph of `plan`, whose texts are in `texts`: its triples produced in their order
// (that of their N-Triples lines), on the worker pool when the plan allows two threads or more
// and the results are many; the graph is the same on any number of threads.
rdf::TextGraph build_report_graph(const ReportGraphPlan& plan, const rdf::TextPool& texts);

// The report graph of `results` alone, planned and made at once.
rdf::TextGraph build_report_graph(std::span<const ValidationResult> results, bool conforms,
                                  bool allow_warnings, const ReportSource& source);

}  // namespace shacl
