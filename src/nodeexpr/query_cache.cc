// The sessions of the node-expression query cache, made on first use.
#include "src/nodeexpr/query_cache.h"

namespace shacl {

QuerySession& NodeExprQueries::over_graphs() {
  if (!graphs_) graphs_ = std::make_unique<QuerySession>(data_graph, store, &shapes_graph);
  return *graphs_;
}

QuerySession& NodeExprQueries::over_nothing() {
  if (!nothing_) nothing_ = std::make_unique<QuerySession>(empty_graph_, store, nullptr);
  return *nothing_;
}

}  // namespace shacl
