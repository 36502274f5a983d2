// NodeExprQueries: the queries of node expressions prepared once for the evaluations of a run on
// one thread. sh:select and sh:sparqlExpr queries are parsed once per expression node and run
// through one session over the data graph (with the shapes graph visible); sparql: function
// calls are parsed once per function and number of arguments, with the arguments as pre-bound
// variables, and run through one session over an empty graph.
//
//   NodeExprQueries queries(data_graph, shapes_graph, store);
//   NodeExprContext context{data_graph, shapes_graph, vocabulary, nx, {}, &shape_set};
//   context.queries = &queries;
//
// The cache belongs to the graphs and the store it was made with; terms the store gains while
// it is in use are query-local to its sessions, as in any QuerySession. A context without a
// cache parses and runs every query per evaluation.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/util/hash_containers.h"
#include "src/model/error.h"
#include "src/model/graph.h"
#include "src/model/interner.h"
#include "src/shapes/sparql_query.h"
#include "src/sparql/query_session.h"

namespace shacl {

// The query of an sh:select or sh:sparqlExpr node and the variable whose values it gives.
struct FormQuery {
  std::shared_ptr<const SparqlQuery> query;
  std::string variable;
};

struct NodeExprQueries {
  NodeExprQueries(const Graph& data_graph, const Graph& shapes_graph, const TermStore& store)
      : data_graph(data_graph), shapes_graph(shapes_graph), store(store) {}
  NodeExprQueries(const NodeExprQueries&) = delete;
  NodeExprQueries& operator=(const NodeExprQueries&) = delete;

  // Whether the cache was made for these graphs and this store.
  bool serves(const Graph& data, const Graph& shapes, const TermStore& terms) const {
    return &data == &data_graph && &shapes == &shapes_graph && &terms == &store;
  }

  // The sessions, made on first use.
  QuerySession& over_graphs();
  QuerySession& over_nothing();

  const Graph& data_graph;
  const Graph& shapes_graph;
  const TermStore& store;
  // Per expression node: its query, or the error that every evaluation of it gives.
  rdf::HashMap<TermId, std::expected<FormQuery, Error>> forms;
  // Per function name and number of arguments ("name/n"): the call's query with the arguments
  // as variables, or null when that text does not parse (the call then goes the per-call way,
  // which gives the error with the arguments written in).
  rdf::HashMap<std::string, std::shared_ptr<const SparqlQuery>> calls;
  // "arg0", "arg1", ...: the names of the arguments in the calls' queries, as far as used.
  std::vector<std::string> argument_names;
  std::string call_key;  // scratch of the lookup in `calls`

 private:
  const Graph empty_graph_ = build_graph({});
  std::unique_ptr<QuerySession> graphs_;
  std::unique_ptr<QuerySession> nothing_;
};

}  // namespace shacl
