// The node-expression evaluator: computes, for a focus node, the list of nodes that an
// expression node of the shapes graph stands for.
//
//   NodeExprContext context{data_graph, shapes_graph, vocabulary,
//                           intern_node_expr_vocabulary(store), {}, &shape_set,
//                           node_expr_shape_test};
//   context.tree = &compiled;   // optional: expressions compiled beforehand (tree.h)
//   std::expected<NodeList, Error> nodes = eval_node_expr(expr, focus, context, store, 0);
//
// Results are ordered lists that may hold repeats; forms that compute a set (shnex:instancesOf,
// sh:path, sh:union, sh:intersection) come out ascending by TermId without repeats. An
// expression is evaluated from its compiled form: the context's tree when it holds the
// expression, else one compiled for the call. The evaluator may intern into the store the
// literals it makes and the terms SPARQL results bring in; those stay in the store even when
// the evaluation fails. The first error ends the whole evaluation.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "src/nodeexpr/vocabulary.h"
#include "src/shapes/shape_set.h"
#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/term.h"
#include "src/store/vocabulary.h"

namespace shacl {

// The deepest evaluation level: the top-level call is level 0, each sub-expression its
// parent's level plus one, and level 65 fails.
inline constexpr uint32_t NODE_EXPR_MAX_DEPTH = 64;

// The most shape tests started from node expressions that may be active on one thread at
// once. A shape test gets a fresh validation context and a fresh evaluation depth, so without
// this bound a shape whose node expression tests that same shape would never end.
inline constexpr uint32_t NODE_EXPR_MAX_SHAPE_TESTS = 16;

// The result of an evaluation, in the order each form states.
using NodeList = std::vector<TermId>;

// A named variable that shnex:var can read, besides the built-in "focusNode".
struct ExprVariable {
  std::string name;
  TermId value = NO_TERM;
};

struct NodeExprContext;
struct NodeExprQueries;
struct ExprTree;

// A shape test: whether `node` conforms to the shape that `shape_node` names.
using ShapeTest = std::expected<bool, Error> (*)(const NodeExprContext& context, TermId node,
                                                 TermId shape_node, TermStore& store);

// What an expression is evaluated against; only read during an evaluation.
struct NodeExprContext {
  const Graph& data_graph;    // paths, classes, instances and shape tests read this
  const Graph& shapes_graph;  // every triple of an expression is read here
  const Vocabulary& vocabulary;
  NodeExprVocabulary node_expr_vocabulary;
  std::span<const ExprVariable> variables = {};
  // Shape tests succeed for every node when absent.
  const ShapeSet* shape_set = nullptr;
  // How a node is tested against a shape of `shape_set` (validation hands in
  // node_expr_shape_test); required with a shape set.
  ShapeTest shape_test = nullptr;
  // The run's prepared queries; without it every query is run per evaluation.
  NodeExprQueries* queries = nullptr;
  // Expressions compiled beforehand; without it (or for an expression it lacks) each
  // evaluation compiles its expression.
  const ExprTree* tree = nullptr;
};

// Evaluates `expression` (a node of the shapes graph, or any other term) for `focus`.
// Top-level callers pass depth 0.
std::expected<NodeList, Error> eval_node_expr(TermId expression, TermId focus,
                                              const NodeExprContext& context, TermStore& store,
                                              uint32_t depth);

// Evaluates the compiled node `ref` of `tree` for `focus` at `depth`.
std::expected<NodeList, Error> eval_compiled(const ExprTree& tree, uint32_t ref, TermId focus,
                                             const NodeExprContext& context, TermStore& store,
                                             uint32_t depth);

// The shape test of node expressions: true without a shape set, else the context's shape test,
// within the bound on nested shape tests.
std::expected<bool, Error> expr_node_conforms(const NodeExprContext& context, TermId node,
                                              TermId shape_node, TermStore& store);

// True when `node` is the subject of at least one triple of `graph`.
bool has_outgoing(TermId node, const Graph& graph);

}  // namespace shacl
