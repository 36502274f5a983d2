// Shared by the evaluator's files: one evaluation step (the expression at hand with its focus
// node, context, store and depth) and the form families it dispatches to.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "src/nodeexpr/eval.h"
#include "src/nodeexpr/sparql_call.h"
#include "src/store/error.h"

namespace shacl {

// Unwraps an expected value into `var`, returning its error from the enclosing function.
#define NODE_EXPR_TRY(var, expr)                                              \
  auto var##_result = (expr);                                                 \
  if (!var##_result) return std::unexpected(std::move(var##_result.error())); \
  auto& var = *var##_result

using EvalResult = std::expected<NodeList, Error>;

// The expression being evaluated and what it is evaluated with.
struct ExprStep {
  TermId expression;
  TermId focus;
  const NodeExprContext& context;
  TermStore& store;
  uint32_t depth;

  const Graph& shapes() const { return context.shapes_graph; }
  const NodeExprVocabulary& nx() const { return context.node_expr_vocabulary; }
  const Vocabulary& vocab() const { return context.vocabulary; }

  // The smallest object of (expression, predicate) in the shapes graph.
  std::optional<TermId> value(TermId predicate) const {
    return first_object(context.shapes_graph, expression, predicate);
  }
  // A sub-expression at the next level, for the same focus node or for `at`.
  EvalResult eval(TermId sub) const { return eval_at(sub, focus); }
  EvalResult eval_at(TermId sub, TermId at) const {
    return eval_node_expr(sub, at, context, store, depth + 1);
  }
  // eval(value(parameter)) when the node has the parameter, else [focus].
  EvalResult nodes_or_focus(TermId parameter) const {
    if (std::optional<TermId> nodes = value(parameter)) return eval(*nodes);
    return NodeList{focus};
  }
  // The input nodes of a function: shnex:nodes, or the focus node.
  EvalResult input_nodes() const { return nodes_or_focus(nx().nodes); }
};

// The values of the path at `path_node` (read at level 0) from each start node that
// `start_parameter` gives (the focus node without it), ascending per start node, the lists
// concatenated in start order.
EvalResult path_values_from(const ExprStep& step, TermId start_parameter, TermId path_node);

// The text of a term (IRI text, stored blank label, lexical form); none for a triple term.
std::optional<std::string_view> text_of(const ExprStep& step, TermId term);

// The functions of the node-expression namespace: the result of the first whose key parameter
// the node has, or none when it has none of them.
std::optional<EvalResult> eval_named_function(const ExprStep& step);

// Each member evaluated in order, the results concatenated.
EvalResult eval_members(const ExprStep& step, std::span<const TermId> members);

// The nodes of `nodes` that conform to `shape` (expr_node_conforms), in order, repeats kept;
// with `first_only` testing stops at the first that conforms.
EvalResult conforming_nodes(const ExprStep& step, std::span<const TermId> nodes, TermId shape,
                            bool first_only);

// The members of a list evaluated and intersected: the first member's nodes (repeats kept, in
// order) that occur in every later member's result. Every member is evaluated. No members
// give [].
EvalResult intersect_members(const ExprStep& step, const std::vector<TermId>& members);

// sh:select and sh:sparqlExpr, with the value of that parameter.
EvalResult eval_select(const ExprStep& step, TermId query);
EvalResult eval_sparql_expr(const ExprStep& step, TermId text);

EvalResult eval_sparql_call(const ExprStep& step, const SparqlCall& call);

}  // namespace shacl
