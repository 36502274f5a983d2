// query_rows: run a SELECT or ASK query with pre-bound variables over a data graph (and, when
// given, the shapes graph as the named graph SHAPES_GRAPH_IRI) and read every solution into
// rows of terms by value. Nothing of the engine or the view outlives the call.
//
//   std::vector<PreBinding> bound = {{"this", export_term(store, focus)}};
//   std::expected<std::vector<SolutionRow>, Error> rows =
//       query_rows(query, bound, data_graph, store, &shapes_graph);
//
// ASK gives one empty row for true and none for false. CONSTRUCT and DESCRIBE queries fail
// with "CONSTRUCT is not valid for a SPARQL constraint".
#pragma once

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "src/shapes/sparql_query.h"
#include "src/sparql/bindings.h"
#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/store/interner.h"

namespace shacl {

// When `variables` is given, it receives a SELECT query's projected variable names in
// projection order (nothing for ASK), for callers that need an order the rows do not keep.
std::expected<std::vector<SolutionRow>, Error> query_rows(
    const SparqlQuery& query, std::span<const PreBinding> bindings, const Graph& data_graph,
    const TermStore& store, const Graph* shapes_graph,
    std::vector<std::string>* variables = nullptr);

}  // namespace shacl
