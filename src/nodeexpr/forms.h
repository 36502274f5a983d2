// Shared by the evaluator's files: one evaluation step (the compiled expression at hand with
// its focus node, context, store and depth) and the form families it dispatches to.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/nodeexpr/eval.h"
#include "src/nodeexpr/tree.h"
#include "src/error/error.h"

namespace shacl {

// Unwraps an expected value into `var`, returning its error from the enclosing function.
#define NODE_EXPR_TRY(var, expr)                                              \
  auto var##_result = (expr);                                                 \
  if (!var##_result) return std::unexpected(std::move(var##_result.error())); \
  auto& var = *var##_result

using EvalResult = std::expected<NodeList, Error>;

// The expression being evaluated and what it is evaluated with.
struct ExprStep {
  const ExprTree& tree;
  const ExprNode& node;
  TermId focus;
  const NodeExprContext& context;
  TermStore& store;
  uint32_t depth;

  const Vocabulary& vocab() const { return context.vocabulary; }

  // A sub-expression at the next level, for the same focus node or for `at`.
  EvalResult eval(ExprRef sub) const { return eval_at(sub, focus); }
  EvalResult eval_at(ExprRef sub, TermId at) const {
    return eval_compiled(tree, sub, at, context, store, depth + 1);
  }
  // The input nodes of a form: its input expression evaluated, or [focus] without one.
  EvalResult input_nodes() const {
    if (node.input != NO_EXPR) return eval(node.input);
    return NodeList{focus};
  }
};

// The values of the node's path from each input node (the focus node without input),
// ascending per start node, the lists concatenated in start order; the path's error, if it
// has one, after the input is evaluated.
EvalResult path_values_from(const ExprStep& step);

// The functions of the node-expression namespace (forms PathValues to NodesMatching).
EvalResult eval_function(const ExprStep& step);

// Each member evaluated in order, the results concatenated.
EvalResult eval_members(const ExprStep& step, std::span<const ExprRef> members);

// The nodes of `nodes` that conform to `shape` (expr_node_conforms), in order, repeats kept;
// with `first_only` testing stops at the first that conforms.
EvalResult conforming_nodes(const ExprStep& step, std::span<const TermId> nodes, TermId shape,
                            bool first_only);

// The members evaluated and intersected: the first member's nodes (repeats kept, in order)
// that occur in every later member's result. Every member is evaluated. No members give [].
EvalResult intersect_members(const ExprStep& step, std::span<const ExprRef> members);

// An expression compiled for one call and evaluated, with its queries run per evaluation.
EvalResult eval_uncompiled(TermId expression, TermId focus, const NodeExprContext& context,
                           TermStore& store, uint32_t depth);

// sh:select and sh:sparqlExpr: the node's query run with $this.
EvalResult eval_query_form(const ExprStep& step);

// A sparql: call: its arguments evaluated, then the function applied.
EvalResult eval_sparql_call(const ExprStep& step);

// The queries of sh:select and sh:sparqlExpr nodes (`value`: the parameter's value), with the
// errors their evaluation gives.
std::expected<FormQuery, Error> compile_select(TermId expression, TermId value,
                                               const Graph& shapes_graph, const TermStore& store,
                                               const Vocabulary& vocabulary);
std::expected<FormQuery, Error> compile_sparql_expr(TermId expression, TermId value,
                                                    const Graph& shapes_graph,
                                                    const TermStore& store,
                                                    const Vocabulary& vocabulary);

// The query of calls of `function` with `count` arguments, the arguments as pre-bound
// variables; null when it cannot stand for them (a name that is not a plain word, a wrong
// number of arguments, a text that does not parse): such calls write their arguments in.
std::shared_ptr<const SparqlQuery> compile_call_query(std::string_view function, size_t count);

}  // namespace shacl
