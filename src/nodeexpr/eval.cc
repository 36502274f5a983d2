// eval_compiled: the forms of the core vocabulary (sh:this, constants, lists, sh:path,
// sh:filterShape, sh:union, sh:intersection) and the dispatch to the others; eval_node_expr
// over the context's tree or a tree compiled for the call; the shape test of node expressions.
#include "src/nodeexpr/eval.h"

#include <algorithm>

#include "lib/util/str_cat.h"
#include "src/nodeexpr/forms.h"
#include "src/nodeexpr/list_ops.h"
#include "src/nodeexpr/tree.h"
#include "src/path/path.h"
#include "src/store/term_export.h"
#include "src/valueset/value_set.h"

namespace shacl {

namespace {

Error invalid(std::string message) { return Error::invalid_shapes(std::move(message)); }

// Shape tests started from node expressions that are active on this thread.
thread_local uint32_t active_shape_tests = 0;

struct ShapeTestScope {
  ShapeTestScope() { ++active_shape_tests; }
  ~ShapeTestScope() { --active_shape_tests; }
  ShapeTestScope(const ShapeTestScope&) = delete;
  ShapeTestScope& operator=(const ShapeTestScope&) = delete;
};

// sh:path: the values from the input nodes, as a set.
EvalResult eval_path_form(const ExprStep& step) {
  NODE_EXPR_TRY(values, path_values_from(step));
  sort_unique(values);
  return std::move(values);
}

// sh:filterShape: the nodes of sh:nodes that conform to the shape (not evaluated).
EvalResult eval_filter_shape_form(const ExprStep& step) {
  if (step.node.error) return std::unexpected(*step.node.error);
  NODE_EXPR_TRY(nodes, step.eval(step.node.input));
  return conforming_nodes(step, nodes, step.node.value, false);
}

}  // namespace

// `expression` compiled for this call and evaluated. Its queries run per evaluation, not in the
// context's sessions, which keep every query they prepare.
EvalResult eval_uncompiled(TermId expression, TermId focus, const NodeExprContext& context,
                           TermStore& store, uint32_t depth) {
  ExprTreeBuilder builder(context.shapes_graph, store, context.vocabulary,
                          context.node_expr_vocabulary, false);
  ExprRef root = builder.add(expression);
  const ExprTree compiled = std::move(builder).finish();
  NodeExprContext per_call = context;
  per_call.queries = nullptr;
  return eval_compiled(compiled, root, focus, per_call, store, depth);
}

EvalResult eval_members(const ExprStep& step, std::span<const ExprRef> members) {
  NodeList out;
  for (ExprRef member : members) {
    NODE_EXPR_TRY(nodes, step.eval(member));
    out.insert(out.end(), nodes.begin(), nodes.end());
  }
  return out;
}

EvalResult intersect_members(const ExprStep& step, std::span<const ExprRef> members) {
  if (members.empty()) return NodeList{};
  NODE_EXPR_TRY(acc, step.eval(members.front()));
  for (size_t i = 1; i < members.size(); ++i) {
    NODE_EXPR_TRY(other, step.eval(members[i]));
    retain_present(acc, other);
  }
  return std::move(acc);
}

EvalResult conforming_nodes(const ExprStep& step, std::span<const TermId> nodes, TermId shape,
                            bool first_only) {
  NodeList out;
  for (TermId node : nodes) {
    NODE_EXPR_TRY(conforms, expr_node_conforms(step.context, node, shape, step.store));
    if (!conforms) continue;
    out.push_back(node);
    if (first_only) break;
  }
  return out;
}

EvalResult path_values_from(const ExprStep& step) {
  NODE_EXPR_TRY(starts, step.input_nodes());
  const std::expected<Path, Error>& path = *step.node.path;
  if (!path) return std::unexpected(path.error());
  NodeList out;
  for (TermId start : starts) path_values(*path, start, step.context.data_graph, out);
  return out;
}

bool has_outgoing(TermId node, const Graph& graph) {
  return !rows_of(graph, GraphCopy::Spo, node).empty();
}

EvalResult eval_compiled(const ExprTree& tree, ExprRef ref, TermId focus,
                         const NodeExprContext& context, TermStore& store, uint32_t depth) {
  if (depth > NODE_EXPR_MAX_DEPTH) {
    return std::unexpected(invalid("node expression nested too deeply"));
  }
  const ExprNode& node = tree[ref];
  ExprStep step{tree, node, focus, context, store, depth};
  switch (node.form) {
    case ExprForm::This:
      return NodeList{focus};
    case ExprForm::Constant:
      return NodeList{node.term};
    case ExprForm::Select:
    case ExprForm::SparqlExpr:
      return eval_query_form(step);
    case ExprForm::Empty:
      return NodeList{};
    case ExprForm::Unsupported:
      return std::unexpected(*node.error);
    case ExprForm::Deferred:
      return eval_uncompiled(node.term, focus, context, store, depth);
    case ExprForm::SparqlCall:
      return eval_sparql_call(step);
    case ExprForm::List:
      return eval_members(step, node.members);
    case ExprForm::Path:
      return eval_path_form(step);
    case ExprForm::ShFilterShape:
      return eval_filter_shape_form(step);
    case ExprForm::Union: {
      NODE_EXPR_TRY(nodes, eval_members(step, node.members));
      sort_unique(nodes);
      return std::move(nodes);
    }
    case ExprForm::ShIntersection: {
      NODE_EXPR_TRY(nodes, intersect_members(step, node.members));
      sort_unique(nodes);
      return std::move(nodes);
    }
    default:
      return eval_function(step);
  }
}

EvalResult eval_node_expr(TermId expression, TermId focus, const NodeExprContext& context,
                          TermStore& store, uint32_t depth) {
  if (context.tree != nullptr) {
    if (std::optional<ExprRef> ref = context.tree->find(expression)) {
      return eval_compiled(*context.tree, *ref, focus, context, store, depth);
    }
  }
  if (depth > NODE_EXPR_MAX_DEPTH) {
    return std::unexpected(invalid("node expression nested too deeply"));
  }
  return eval_uncompiled(expression, focus, context, store, depth);
}

std::expected<bool, Error> expr_node_conforms(const NodeExprContext& context, TermId node,
                                              TermId shape_node, TermStore& store) {
  if (context.shape_set == nullptr) return true;
  if (active_shape_tests >= NODE_EXPR_MAX_SHAPE_TESTS) {
    return std::unexpected(Error::recursion_limit(rdf::str_cat(
        "shape tests started from node expressions nested more than ", NODE_EXPR_MAX_SHAPE_TESTS,
        " deep; a shape whose node expression tests that shape again never ends")));
  }
  if (context.shape_test == nullptr) internal_failure("a node expression has no shape test");
  ShapeTestScope scope;
  return context.shape_test(context, node, shape_node, store);
}

}  // namespace shacl
