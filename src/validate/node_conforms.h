// The shape test of node expressions and rule conditions: whether a node conforms to a shape,
// by a validation of the one node that stops at its first result.
#pragma once

#include <expected>

#include "src/nodeexpr/eval.h"
#include "src/shapes/shape_set.h"
#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"

namespace shacl {

// Whether `node` conforms to the shape `shape_node` names: a validation of the one node with
// a cap of one result, where a result of any severity counts. A node that names no compiled
// shape conforms.
// `node_expr_vocabulary`: the node-expression vocabulary's ids; `expressions`: the shape set's
// node expressions compiled, if they are.
std::expected<bool, Error> node_conforms(TermId node, TermId shape_node, const Graph& data_graph,
                                         const Graph& shapes_graph, const ShapeSet& shape_set,
                                         TermStore& store, const Vocabulary& vocabulary,
                                         const NodeExprVocabulary& node_expr_vocabulary,
                                         const ExprTree* expressions = nullptr);

// node_conforms over the graphs, shape set, vocabulary and compiled expressions of a
// node-expression context (which has a shape set): the shape test that validation hands to
// node expressions.
std::expected<bool, Error> node_expr_shape_test(const NodeExprContext& context, TermId node,
                                                TermId shape_node, TermStore& store);

}  // namespace shacl
