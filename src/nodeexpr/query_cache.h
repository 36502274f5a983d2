// NodeExprQueries: the SPARQL sessions in which the queries of node expressions (parsed with the
// compiled expressions, tree.h) run for the evaluations of a run on one thread: sh:select and
// sh:sparqlExpr queries in one session over the data graph (with the shapes graph visible),
// sparql: function calls, their arguments pre-bound by id, in one session over an empty graph.
// Each query is planned once per session and kind of pre-bound values.
//
//   NodeExprQueries queries(data_graph, shapes_graph, store);
//   NodeExprContext context{data_graph, shapes_graph, vocabulary, nx, {}, &shape_set};
//   context.queries = &queries;
//
// The sessions belong to the graphs and the store they were made with; terms the store gains
// while they are in use are query-local to them, as in any QuerySession. A context without
// them runs every query per evaluation with the values written into its text.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/shapes/sparql_query.h"
#include "src/sparql/query_session.h"
#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/store/interner.h"

namespace shacl {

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
  // "arg0", "arg1", ...: the names of the arguments in the calls' queries, as far as used.
  std::vector<std::string> argument_names;

 private:
  const Graph empty_graph_ = build_graph({});
  std::unique_ptr<QuerySession> graphs_;
  std::unique_ptr<QuerySession> nothing_;
};

}  // namespace shacl
