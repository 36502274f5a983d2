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
#include <span>

#include "lib/sparql/engine.h"
#include "src/model/error.h"
#include "src/shapes/sparql_query.h"
#include "src/sparql/bindings.h"
#include "src/sparql/dataset_view.h"
#include "src/sparql/prebinding.h"

namespace shacl {

// Solutions (SELECT), a boolean (ASK) or triples (CONSTRUCT, DESCRIBE).
using QueryResult = rdf::sparql::QueryResult;

// Fails with Error::Sparql "{} cannot be combined with SHACL pre-binding" when the pre-binding
// check refuses the query (SELECT, ASK and CONSTRUCT; DESCRIBE runs as written, without
// pre-bound values), or with the engine's text when it cannot start the evaluation. Where a
// name is bound twice, the first binding applies. `query` is never changed. Rules pass
// MinusValuesCheck::WhenMentioned; every other caller keeps the default.
std::expected<QueryResult, Error> run_query(
    const SparqlQuery& query, std::span<const PreBinding> bindings, SparqlDataset& dataset,
    MinusValuesCheck minus_values = MinusValuesCheck::Always);

}  // namespace shacl
