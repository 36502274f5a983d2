// Shared by the validation tests: shapes and data from Turtle, runs, and short result texts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/util/str_cat.h"
#include "src/store/graph.h"
#include "src/store/vocabulary.h"
#include "src/validate/run.h"
#include "src/validator.h"

namespace shacl::testing {

inline constexpr std::string_view PREFIXES =
    "@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
    "@prefix ex: <http://example.org/> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";

// Compiled shapes from a Turtle text (the prefixes above are declared); none when it fails.
inline Shapes load_shapes(std::string_view turtle) {
  auto shapes = compile_shapes_text(rdf::str_cat(PREFIXES, turtle), RdfFormat::Turtle,
                                    "http://example.org/shapes");
  EXPECT_TRUE(shapes) << (shapes ? "" : shapes.error().message);
  if (shapes) return std::move(*shapes);
  Shapes none;
  none.store = new_term_store();
  none.vocabulary = intern_vocabulary(none.store);
  return none;
}

// A data graph loaded into a copy of the shapes' store.
struct DataRun {
  TermStore store;
  Graph data;
};

inline DataRun load_data(const Shapes& shapes, std::string_view turtle) {
  auto loaded = load_data_text(shapes, rdf::str_cat(PREFIXES, turtle), RdfFormat::Turtle,
                               "http://example.org/data");
  EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error().message);
  if (!loaded) return DataRun{clone_store(shapes.store), build_graph({})};
  return DataRun{std::move(loaded->store), std::move(loaded->graph)};
}

// The configuration of a run over `run` without a cap, every severity counted.
inline RunConfig make_config(const Shapes& shapes, const DataRun& run,
                             std::optional<uint64_t> max_results = std::nullopt) {
  std::optional<ResultCap> cap;
  if (max_results) cap = ResultCap{.max_results = *max_results, .counted_severities = std::nullopt};
  return RunConfig{.cap = std::move(cap),
                   .data_graph = run.data,
                   .shape_set = shapes.shape_set,
                   .shapes_graph = shapes.shapes_graph,
                   .vocabulary = shapes.vocabulary,
                   .node_expr_vocabulary = {}};
}

// The id of an interned IRI of the example namespace ("ex:a" for http://example.org/a).
inline TermId ex(const TermStore& store, std::string_view local) {
  auto id = find_iri(store, rdf::str_cat("http://example.org/", local));
  EXPECT_TRUE(id) << local;
  return id.value_or(NO_TERM);
}

// The ShapeId of ex:{local}.
inline ShapeId shape_of(const Shapes& shapes, std::string_view local) {
  auto id = find_shape(shapes.shape_set, ex(shapes.store, local));
  EXPECT_TRUE(id) << local;
  return id.value_or(0);
}

// The options of a run: a cap and allow_warnings; the thread plan in `run`.
using RunArgs = ValidationOptions;

inline RunArgs run_args(std::optional<uint64_t> max_results, bool allow_warnings = false) {
  RunArgs args;
  args.max_results = max_results;
  args.allow_warnings = allow_warnings;
  return args;
}

inline std::expected<Report, Error> validate(const Shapes& shapes, std::string_view data,
                                             const RunArgs& args = {}) {
  return validate_text(shapes, rdf::str_cat(PREFIXES, data), RdfFormat::Turtle,
                       "http://example.org/data", args);
}

inline std::expected<Report, Error> validate(std::string_view shapes, std::string_view data,
                                             const RunArgs& args = {}) {
  return validate(load_shapes(shapes), data, args);
}

// N-Triples text with the example namespace written as ex: and every blank node as _:b.
inline std::string shorten(std::string_view text) {
  if (text.starts_with("_:")) return "_:b";
  constexpr std::string_view EX = "<http://example.org/";
  if (text.starts_with(EX) && text.ends_with(">")) {
    return rdf::str_cat("ex:", text.substr(EX.size(), text.size() - EX.size() - 1));
  }
  return std::string(text);
}

// "Component focus value" (value "-" when absent), component without its suffix.
inline std::string summary(const Result& r) {
  std::string component = r.component;
  constexpr std::string_view SUFFIX = "ConstraintComponent";
  if (component.ends_with(SUFFIX)) component.resize(component.size() - SUFFIX.size());
  return rdf::str_cat(component, " ", shorten(r.focus_node), " ",
                      r.value ? shorten(*r.value) : std::string("-"));
}

// The summaries of a report in its result order.
inline std::vector<std::string> summaries(const Report& report) {
  std::vector<std::string> out;
  for (const Result& r : report.results()) out.push_back(summary(r));
  return out;
}

inline std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace shacl::testing
