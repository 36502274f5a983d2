// QuerySession: the SPARQL side of a validation run on one thread. One dataset view serves every
// query of the run; each query is rewritten, checked and compiled once per kind of its pre-bound
// values (written in for IRIs and literals, bound by the engine for blank nodes and triple
// terms), and every call only fills the plan's slots with ids and runs it. Solutions come back
// as ids. A call gives what query_rows gives for the same query and values, row for row.
//
//   QuerySession session(data_graph, store, &shapes_graph);
//   const BoundId bound[] = {{"this", focus}, {"shapesGraph", session.shapes_graph_id(), true}};
//   std::expected<const QueryRows*, Error> rows = session.run(query, bound);
//   for (size_t r = 0; r < (*rows)->count; ++r) {
//     TermId v = (*rows)->find(r, "value");                  // NO_TERM when unbound
//     std::optional<TermId> stored = session.store_id(v);      // the run store's id, if any
//   }
//
// Rows are valid until the next run. A session reads the store and the graphs and never
// changes them; terms the store gains after the session was made are query-local to it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "absl/container/inlined_vector.h"
#include "lib/sparql/engine.h"
#include "lib/util/hash_containers.h"
#include "src/shapes/sparql_query.h"
#include "src/sparql/dataset_view.h"
#include "src/sparql/prebinding.h"
#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/store/interner.h"

namespace shacl {

// A pre-bound value by id: a TermId of the run's store, or (`view_id`) an id the session gave.
struct BoundId {
  std::string_view name;
  TermId id = NO_TERM;
  bool view_id = false;
};

// The solutions of one run, row by row, each aligned with `variables` (a SELECT's projection;
// none for ASK, whose true answer is one empty row). Values are ids of the session's view:
// NO_TERM when unbound.
struct QueryRows {
  const std::vector<std::string>* variables = nullptr;
  size_t width = 0;
  size_t count = 0;
  std::vector<TermId> values;

  TermId at(size_t row, size_t column) const { return values[row * width + column]; }
  // The value a row binds to `name` (a name projected twice: the later bound one); NO_TERM
  // when unbound or not projected.
  TermId find(size_t row, std::string_view name) const;
};

class QuerySession {
 public:
  QuerySession(const Graph& data_graph, const TermStore& store, const Graph* shapes_graph,
               MinusValuesCheck minus_values = MinusValuesCheck::Always);
  QuerySession(const QuerySession&) = delete;
  QuerySession& operator=(const QuerySession&) = delete;
  ~QuerySession();

  // The view's id of SHAPES_GRAPH_IRI (sessions made with a shapes graph).
  TermId shapes_graph_id() const { return *view_.shapes_graph_name(); }

  // Runs a SELECT or ASK query; CONSTRUCT and DESCRIBE fail with "CONSTRUCT is not valid for
  // a SPARQL constraint", after the pre-binding check. The rows stay valid until the next run.
  // The session keeps the query alive as long as it keeps its preparations.
  std::expected<const QueryRows*, Error> run(const std::shared_ptr<const SparqlQuery>& query,
                                             std::span<const BoundId> bindings);

  // Runs a CONSTRUCT or DESCRIBE query and reads its triples (each once, in the engine's
  // order); none for a SELECT or ASK query, which is not run.
  std::expected<std::optional<std::vector<rdf::RdfTriple>>, Error> construct(
      const std::shared_ptr<const SparqlQuery>& query, std::span<const BoundId> bindings);
  // The same, handing each triple to `visit` as the engine yields it, without keeping any; the
  // first error `visit` returns ends the run. False for a SELECT or ASK query, not run.
  std::expected<bool, Error> for_each_triple(
      const std::shared_ptr<const SparqlQuery>& query, std::span<const BoundId> bindings,
      const std::function<std::expected<void, Error>(rdf::RdfTriple&)>& visit);

  // The run store's id of a view id: itself for a store id, else the id the store now has for
  // the query-local term, if any.
  std::optional<TermId> store_id(TermId id);
  // The term of a view id (store terms in exported form).
  rdf::RdfTerm term(TermId id);
  // Whether a view id is query-local (not a term the store had when the session was made).
  bool is_local(TermId id) const { return id >= view_.first_local_id(); }

 private:
  struct Prepared;

  // The preparation for these bindings, with the slots of its statement filled and started;
  // the check's refusal as an error.
  std::expected<Prepared*, Error> start(const std::shared_ptr<const SparqlQuery>& query,
                                        std::span<const BoundId> bindings);
  Prepared& prepared(const std::shared_ptr<const SparqlQuery>& query,
                     std::span<const BoundId> bindings, std::span<const bool> written);
  TermId view_id(const BoundId& b);

  const TermStore& store_;
  SparqlDataset view_;
  MinusValuesCheck minus_values_;
  size_t permanent_locals_ = 0;  // local terms of the plans, kept across runs
  // Per query, its preparations: one per list of binding names and kinds met.
  rdf::HashMap<const SparqlQuery*, std::vector<std::unique_ptr<Prepared>>> cache_;
  QueryRows rows_;
  std::vector<TermId> ids_;  // of the bindings of the run under way
  absl::InlinedVector<bool, 8> written_;
  std::vector<TermId> values_;  // of the statement's fixed variables
};

}  // namespace shacl
