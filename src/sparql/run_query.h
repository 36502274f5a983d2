// run_query: the one place where a SHACL query meets the SPARQL engine. It refuses what
// cannot be combined with pre-binding, writes pre-bound IRIs and literals into a private copy
// of the query, hands blank nodes and triple terms to the engine as initial bindings (widening
// a SELECT's projection by them) and evaluates the copy over a dataset view.
//
//   SparqlDataset view(data_graph, store);
//   std::vector<PreBinding> bound = {{"this", export_term(store, focus)}};
//   std::expected<QueryResult, Error> r = run_query(query, bound, view);
//
// The result is lazy: it reads `view` while it is consumed, on the thread that made it, so
// the view must outlive it. Errors during that reading come from the result's own steps.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lib/sparql/engine.h"
#include "src/shapes/sparql_query.h"
#include "src/sparql/bindings.h"
#include "src/sparql/dataset_view.h"
#include "src/sparql/prebinding.h"
#include "src/sparql/substitute.h"
#include "src/error/error.h"

namespace shacl {

// Solutions (SELECT), a boolean (ASK) or triples (CONSTRUCT, DESCRIBE).
using QueryResult = rdf::sparql::QueryResult;

// Fails with Error::Sparql "{} cannot be combined with SHACL pre-binding" when the pre-binding
// check refuses the query (SELECT, ASK and CONSTRUCT; DESCRIBE runs as written, without
// pre-bound values), or with the engine's text when it cannot start the evaluation. Where a
// name is bound twice, the first binding applies. `query` is never changed. Rules pass
// MinusValuesCheck::WhenMentioned; every other caller keeps the default.
// The pre-binding check of run_query: the refusal for a query whose variables `names` are
// pre-bound (none for DESCRIBE).
std::optional<Error> refuse_prebinding(const rdf::sparql::Query& query,
                                       std::span<const std::string_view> names,
                                       MinusValuesCheck minus_values);

// The copy of a query that run_query evaluates: the values `written` answers put in (IRIs and
// literals, or parameter markers), the projection of a SELECT widened by the `engine_names`
// (blank nodes and triple terms, bound by the engine) that occur, which `used` lists in order.
struct RewrittenQuery {
  rdf::sparql::Query query;
  std::vector<std::string_view> used;
};
RewrittenQuery rewrite_query(const rdf::sparql::Query& original, BindingLookup written,
                             std::span<const std::string_view> engine_names);

std::expected<QueryResult, Error> run_query(
    const SparqlQuery& query, std::span<const PreBinding> bindings, SparqlDataset& dataset,
    MinusValuesCheck minus_values = MinusValuesCheck::Always);

}  // namespace shacl
