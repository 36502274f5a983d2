// The front door's roads: shapes loaded into a fresh store and compiled; data loaded into a copy
// of the shapes' store, inferred over and validated.
#include "src/validator.h"

#include <utility>
#include <vector>

#include "src/inference/rdfs_closure.h"
#include "src/load/file_loader.h"
#include "src/load/loader.h"
#include "src/shapes/compiler.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"
#include "src/validate/context.h"
#include "src/validate/parallel.h"

namespace shacl {

namespace {

// Stops at the first NodeByExpression constraint found in any shape.
bool any_node_by_expression(const ShapeSet& set) {
  for (const Shape& shape : set.shapes) {
    for (const Constraint& c : shape.constraints) {
      if (c.kind() == ConstraintKind::NodeByExpression) return true;
    }
  }
  return false;
}

// Shapes from what `load` (store, triple list) reads with the shapes' blank-node scope into a
// fresh store that holds the vocabulary.
template <class Load>
std::expected<Shapes, Error> compile_loaded(Load&& load) {
  TermStore store = new_term_store();
  // The vocabulary is interned before loading, so its ids are fixed in the store that the loaded
  // terms are then added to.
  const Vocabulary vocabulary = intern_vocabulary(store);
  std::vector<Triple> triples;
  // A load error is passed on unchanged, and nothing is compiled.
  if (auto loaded = load(store, triples); !loaded) return std::unexpected(loaded.error());
  Graph graph = build_graph(std::move(triples));
  auto shape_set = compile_shapes(graph, store, vocabulary);
  // A compilation error ends the call too; node expressions are compiled only from a shape set
  // that compiled.
  if (!shape_set) return std::unexpected(shape_set.error());
  ExprTree expressions = compile_node_expressions(*shape_set, graph, store, vocabulary);
  const bool reference_cycle = has_reference_cycle(*shape_set);
  // The recursion guard is needed for a reference cycle or for any sh:nodeByExpression constraint,
  // even in a shape set without cycles.
  const bool guard_needed = reference_cycle || any_node_by_expression(*shape_set);
  return Shapes{std::move(store),       std::move(graph),
                std::move(*shape_set),  vocabulary,
                std::move(expressions), reference_cycle,
                guard_needed};
}

// The data that `load` (store, triple list) reads with the data's blank-node scope into a copy of
// the shapes' store.
template <class Load>
std::expected<LoadedData, Error> load_data(const Shapes& shapes, Load&& load) {
  // Each load works on its own copy, so the shapes' store is only read and the shapes' ids keep
  // their meaning in the data's store.
  TermStore store = clone_store(shapes.store);
  std::vector<Triple> triples;
  if (auto loaded = load(store, triples); !loaded) return std::unexpected(loaded.error());
  // The triples become the data graph only after the whole load has succeeded.
  return LoadedData{std::move(store), build_graph(std::move(triples))};
}

std::expected<Report, Error> validate_or_fail(const Shapes& shapes,
                                              std::expected<LoadedData, Error> data,
                                              const ValidationOptions& options) {
  // A failed load is returned as the validation's error; no inference or run happens.
  if (!data) return std::unexpected(std::move(data.error()));
  return validate_loaded(shapes, *data, options);
}

}  // namespace

std::expected<Shapes, Error> compile_shapes_file(const std::string& path) {
  return compile_loaded([&](TermStore& store, std::vector<Triple>& triples) {
    // Shapes are read under SHAPES_BLANK_SCOPE and data under DATA_BLANK_SCOPE, so the same
    // blank-node label in both is read with different scopes.
    return load_file(path, SHAPES_BLANK_SCOPE, store, triples);
  });
}

std::expected<Shapes, Error> compile_shapes_text(std::string_view text, RdfFormat format,
                                                 std::string_view base) {
  return compile_loaded([&](TermStore& store, std::vector<Triple>& triples) {
    return parse_text(text, format, base, SHAPES_BLANK_SCOPE, store, triples);
  });
}

std::expected<LoadedData, Error> load_data_file(const Shapes& shapes, const std::string& path) {
  return load_data(shapes, [&](TermStore& store, std::vector<Triple>& triples) {
    return load_file(path, DATA_BLANK_SCOPE, store, triples);
  });
}

std::expected<LoadedData, Error> load_data_text(const Shapes& shapes, std::string_view text,
                                                RdfFormat format, std::string_view base) {
  return load_data(shapes, [&](TermStore& store, std::vector<Triple>& triples) {
    return parse_text(text, format, base, DATA_BLANK_SCOPE, store, triples);
  });
}

std::expected<Report, Error> validate_loaded(const Shapes& shapes, LoadedData& data,
                                             const ValidationOptions& options) {
  // The data graph is moved into the inference, which returns the graph to validate.
  auto graph = apply_inference(options.inference, std::move(data.graph), shapes.shape_set,
                               shapes.shapes_graph, data.store, shapes.vocabulary,
                               shapes.expressions);
  if (!graph) return std::unexpected(std::move(graph.error()));
  // The inferred graph replaces the loaded one, so the caller's LoadedData holds it after the
  // call.
  data.graph = std::move(*graph);
  return run_validation(shapes, data.store, data.graph, options);
}

std::expected<Report, Error> run_validation(const Shapes& shapes, TermStore& store,
                                            const Graph& data, const ValidationOptions& options) {
  // A cap exists only when max_results is set: with max_results 10 the run counts up to 10 results
  // of the severities that blocking_severities gives for allow_warnings.
  const RunConfig config{
      .cap = options.max_results
                 ? std::optional<ResultCap>(ResultCap{
                       .max_results = *options.max_results,
                       .counted_severities =
                           blocking_severities(shapes.vocabulary, options.allow_warnings)})
                 : std::nullopt,
      .data_graph = data,
      .shape_set = shapes.shape_set,
      .shapes_graph = shapes.shapes_graph,
      .vocabulary = shapes.vocabulary,
      .node_expr_vocabulary = shapes.expressions.vocabulary,
      .guard_needed = shapes.guard_needed,
      .expressions = &shapes.expressions,
  };
  // The overload taking the RunConfig does the run; reference_cycle, allow_warnings and the thread
  // plan are passed beside the config.
  return run_validation(config, store, options.allow_warnings, shapes.reference_cycle,
                        options.run);
}

std::expected<Report, Error> validate_file(const Shapes& shapes, const std::string& path,
                                           const ValidationOptions& options) {
  // The data is loaded first; validate_or_fail turns a load error into the result.
  return validate_or_fail(shapes, load_data_file(shapes, path), options);
}

std::expected<Report, Error> validate_text(const Shapes& shapes, std::string_view text,
                                           RdfFormat format, std::string_view base,
                                           const ValidationOptions& options) {
  return validate_or_fail(shapes, load_data_text(shapes, text, format, base), options);
}

std::expected<rdf::RdfGraph, Error> rdfs_closure_text(std::string_view text, RdfFormat format,
                                                      std::string_view base) {
  // A fresh store with the vocabulary, not a copy of compiled shapes: only the data text is
  // loaded.
  TermStore store = new_term_store();
  const Vocabulary vocabulary = intern_vocabulary(store);
  std::vector<Triple> triples;
  if (auto loaded = parse_text(text, format, base, DATA_BLANK_SCOPE, store, triples); !loaded) {
    return std::unexpected(loaded.error());
  }
  const Graph graph = build_graph(std::move(triples));
  // The closure is computed over the graph's spo triples; a closure error ends the call.
  auto closed = compute_rdfs_closure(graph.spo, vocabulary);
  if (!closed) return std::unexpected(std::move(closed.error()));
  rdf::RdfGraph out;
  for (const Triple& t : closed->spo) {
    const Term& subject = term_record(store, t.subject);
    // Triples whose subject is neither IRI nor blank node, or whose predicate is no IRI, are left
    // out, as RDF cannot write them.
    if (!(subject.is_iri() || subject.is_blank()) || !term_record(store, t.predicate).is_iri()) {
      continue;
    }
    // Each kept triple is exported by value, so the returned graph does not refer to the local
    // store.
    out.insert({export_term(store, t.subject), export_term(store, t.predicate),
                export_term(store, t.object)});
  }
  return out;
}

}  // namespace shacl
