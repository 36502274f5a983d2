// The validator's front door: compile shapes, validate data against them, read the report.
//
//   std::expected<Shapes, Error> shapes = compile_shapes_file("shapes.ttl");
//   if (!shapes) return error_display(shapes.error());  // "parse error: ...", ...
//   ValidationOptions options;  // inference, result cap, allow_warnings, thread plan
//   options.inference = InferenceMode::Rdfs;
//   std::expected<Report, Error> report = validate_file(*shapes, "data.ttl.gz", options);
//   if (!report) return error_display(report.error());
//   if (!report->conforms) {
//     for (const Result& r : report->results()) show(r.focus_node, r.component, r.message);
//   }
//   serialize_graph(report->report_graph(), RdfFormat::Turtle);  // src/write/serializer.h
//
// Text held in memory comes with its syntax and base IRI:
//   compile_shapes_text(text, RdfFormat::Turtle, "http://example.org/shapes") and
//   validate_text(*shapes, text, RdfFormat::Turtle, "http://example.org/data", options).
// A file's syntax (and gzip) comes from its name, its base IRI from its canonical path.
//
// Shapes is the one compiled artefact: the shapes graph is read, its shapes and node expressions
// compiled and its analyses made once, by compile_shapes_*; validations and rule passes only
// read it. Compiled shapes are never changed: any number of threads may validate with one Shapes
// at once.
// Each validation copies the shapes' term store (a few hundred terms), loads the data into the
// copy, adds what the inference entails, runs, and drops the copy and the data graph before it
// returns; the Report holds its texts by value. The two halves of a validation,
// load_data_* and validate_loaded, are there for a caller that wants them apart (a benchmark
// timing the load).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "lib/term/rdf_graph.h"
#include "src/inference/inference_mode.h"
#include "src/load/syntax_names.h"
#include "src/nodeexpr/tree.h"
#include "src/shapes/shape_set.h"
#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"
#include "src/validate/report.h"
#include "src/validate/run.h"

namespace shacl {

// Compiled shapes: the store they were loaded into, the shapes graph, the vocabulary's ids, the
// shape set, its node expressions compiled into one tree, and what the runs' plans need to know
// of the shape set. Immutable once built.
struct Shapes {
  TermStore store;
  Graph shapes_graph;
  ShapeSet shape_set;
  Vocabulary vocabulary;
  // The values expressions, sh:expression and sh:nodeByExpression expressions and triple-rule
  // expressions of `shape_set`, with the node-expression vocabulary's ids in `store`.
  ExprTree expressions;
  // Whether some shape reaches itself through shape references (has_reference_cycle).
  bool reference_cycle = true;
  // Whether nested validations need the recursion guard's bookkeeping: a reference cycle or an
  // sh:nodeByExpression constraint.
  bool guard_needed = true;
};

// How one validation runs.
struct ValidationOptions {
  InferenceMode inference = InferenceMode::None;  // what is added to the data graph first
  std::optional<uint64_t> max_results;            // the cap on counted results; none when absent
  bool allow_warnings = false;  // only sh:Violation results block conformance and count
  RunOptions run;               // the thread plan and statistics, for tests and benchmarks
};

// Shapes compiled from a file, or from text in `format` with relative IRIs against `base`.
std::expected<Shapes, Error> compile_shapes_file(const std::string& path);
std::expected<Shapes, Error> compile_shapes_text(std::string_view text, RdfFormat format,
                                                 std::string_view base);

// One validation of a data file, or of a data text in `format` with `base`.
std::expected<Report, Error> validate_file(const Shapes& shapes, const std::string& path,
                                           const ValidationOptions& options);
std::expected<Report, Error> validate_text(const Shapes& shapes, std::string_view text,
                                           RdfFormat format, std::string_view base,
                                           const ValidationOptions& options);

// The data of one validation: a copy of the shapes' store with the data's terms interned, and the
// data graph built from them.
struct LoadedData {
  TermStore store;
  Graph graph;
};

// The first half of validate_file and validate_text: the data loaded into a store copy.
std::expected<LoadedData, Error> load_data_file(const Shapes& shapes, const std::string& path);
std::expected<LoadedData, Error> load_data_text(const Shapes& shapes, std::string_view text,
                                                RdfFormat format, std::string_view base);

// The second half: the inference, whose graph replaces `data.graph`, then the run.
std::expected<Report, Error> validate_loaded(const Shapes& shapes, LoadedData& data,
                                             const ValidationOptions& options);

// The run alone, on the data graph as it is (validate_loaded applies `options.inference`
// first): `store` is a copy of the shapes' store with the data interned into it; `data` the data
// graph built from it. Returns the report or the first Error of the run.
std::expected<Report, Error> run_validation(const Shapes& shapes, TermStore& store,
                                            const Graph& data, const ValidationOptions& options);

// The RDFS closure of a data text in `format` with `base`: its triples and those the "rdfs"
// inference adds, by value, less those that RDF cannot write (a literal subject, from a range
// over a literal value; a predicate that is no IRI, from a subproperty that is none).
std::expected<rdf::RdfGraph, Error> rdfs_closure_text(std::string_view text, RdfFormat format,
                                                      std::string_view base);

}  // namespace shacl
