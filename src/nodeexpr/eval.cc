// eval_node_expr: the order in which an expression node is matched against the forms, and the
// forms of the core vocabulary (sh:this, constants, lists, sh:path, sh:filterShape, sh:union,
// sh:intersection); the shape test of node expressions.
#include "src/nodeexpr/eval.h"

#include <algorithm>

#include "lib/util/str_cat.h"
#include "src/nodeexpr/forms.h"
#include "src/nodeexpr/list_ops.h"
#include "src/path/path.h"
#include "src/store/term_export.h"
#include "src/valueset/value_set.h"

namespace shacl {

namespace {

Error invalid(std::string message) { return Error::invalid_shapes(std::move(message)); }

// Shape tests started from node expressions that are active on this thread.
thread_local uint32_t active_shape_tests = 0;

// Counts shape tests on this thread for as long as the object lives, so every return out of
// expr_node_conforms after it is made gives the count back; copying is deleted so that one test
// can never be given back twice.
struct ShapeTestScope {
  ShapeTestScope() { ++active_shape_tests; }
  ~ShapeTestScope() { --active_shape_tests; }
  ShapeTestScope(const ShapeTestScope&) = delete;
  ShapeTestScope& operator=(const ShapeTestScope&) = delete;
};

// sh:path: the values from the start nodes of sh:nodes (or the focus node), as a set.
EvalResult eval_path_form(const ExprStep& step, TermId path_node) {
  // path_values_from concatenates the values per start node, so a value reached from two starts
  // appears twice until sort_unique makes the result an ascending set.
  NODE_EXPR_TRY(values, path_values_from(step, step.vocab().sh_nodes, path_node));
  sort_unique(values);
  return std::move(values);
}

// sh:filterShape: the nodes of sh:nodes that conform to the shape (not evaluated).
EvalResult eval_filter_shape_form(const ExprStep& step, TermId shape) {
  std::optional<TermId> nodes_node = step.value(step.vocab().sh_nodes);
  // A filter shape without sh:nodes fails before anything is evaluated, rather than testing the
  // focus node.
  if (!nodes_node) return std::unexpected(invalid("sh:filterShape node expression needs sh:nodes"));
  NODE_EXPR_TRY(nodes, step.eval(*nodes_node));
  // Every conforming node is kept (first_only is false), in the order sh:nodes gave them, repeats
  // included.
  return conforming_nodes(step, nodes, shape, false);
}

// The forms are tried in a fixed order and the first that matches wins. A node carrying both
// sh:path and sh:union is therefore evaluated as a path. A form whose list cannot be read falls
// through to the later forms.
EvalResult eval_blank(const ExprStep& step) {
  const Vocabulary& v = step.vocab();
  if (std::optional<EvalResult> result = eval_named_function(step)) return std::move(*result);
  if (std::optional<SparqlCall> call =
          find_sparql_call(step.expression, step.shapes(), step.store)) {
    return eval_sparql_call(step, *call);
  }
  // rdf:first alone is not enough: when read_list returns nothing, the node is tried against
  // sh:path and the rest.
  if (step.value(v.rdf_first)) {
    if (std::optional<std::vector<TermId>> members = read_list(step.shapes(), step.expression, v)) {
      return eval_members(step, *members);
    }
  }
  if (std::optional<TermId> path = step.value(v.sh_path)) return eval_path_form(step, *path);
  if (std::optional<TermId> shape = step.value(v.sh_filterShape)) {
    return eval_filter_shape_form(step, *shape);
  }
  if (std::optional<TermId> head = step.value(v.sh_union)) {
    if (std::optional<std::vector<TermId>> members = read_list(step.shapes(), *head, v)) {
      NODE_EXPR_TRY(nodes, eval_members(step, *members));
      sort_unique(nodes);
      return std::move(nodes);
    }
  }
  if (std::optional<TermId> head = step.value(v.sh_intersection)) {
    if (std::optional<std::vector<TermId>> members = read_list(step.shapes(), *head, v)) {
      NODE_EXPR_TRY(nodes, intersect_members(step, *members));
      sort_unique(nodes);
      return std::move(nodes);
    }
  }
  // A blank node with triples but no known form is an error. A blank node with no triples at all
  // evaluates to the empty list.
  if (has_outgoing(step.expression, step.shapes())) {
    return std::unexpected(invalid("unsupported node expression"));
  }
  return NodeList{};
}

}  // namespace

// The first member that fails ends the loop, and later members are not evaluated.
EvalResult eval_members(const ExprStep& step, std::span<const TermId> members) {
  NodeList out;
  for (TermId member : members) {
    NODE_EXPR_TRY(nodes, step.eval(member));
    out.insert(out.end(), nodes.begin(), nodes.end());
  }
  return out;
}

// Each test may run a whole shape validation; with first_only the loop stops at the first node
// that conforms, giving at most one node.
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

// The path is parsed after the start nodes are evaluated, so an error in the input is reported
// before an error in the path.
EvalResult path_values_from(const ExprStep& step, TermId start_parameter, TermId path_node) {
  NODE_EXPR_TRY(starts, step.nodes_or_focus(start_parameter));
  NODE_EXPR_TRY(path, parse_path(path_node, step.shapes(), step.store, step.vocab(), 0));
  NodeList out;
  for (TermId start : starts) path_values(path, start, step.context.data_graph, out);
  return out;
}

std::optional<std::string_view> text_of(const ExprStep& step, TermId term) {
  return term_text(step.store, term);
}

bool has_outgoing(TermId node, const Graph& graph) {
  return !rows_of(graph, GraphCopy::Spo, node).empty();
}

EvalResult eval_node_expr(TermId expression, TermId focus, const NodeExprContext& context,
                          TermStore& store, uint32_t depth) {
  // The check runs before anything else: depth 64 is still evaluated, and 65 fails.
  if (depth > NODE_EXPR_MAX_DEPTH) {
    return std::unexpected(invalid("node expression nested too deeply"));
  }
  const Vocabulary& v = context.vocabulary;
  // sh:this is matched by identity before any triple is read, so it evaluates to the focus node
  // even when it has triples of its own.
  if (expression == v.sh_this) return NodeList{focus};
  ExprStep step{expression, focus, context, store, depth};
  if (std::optional<TermId> query = step.value(v.sh_select)) return eval_select(step, *query);
  if (std::optional<TermId> text = step.value(v.sh_sparqlExpr)) {
    return eval_sparql_expr(step, *text);
  }
  // sh:select and sh:sparqlExpr are checked before this test, so they apply to any term. Any other
  // IRI or literal stands for itself.
  if (!term_record(store, expression).is_blank()) return NodeList{expression};
  return eval_blank(step);
}

std::expected<bool, Error> expr_node_conforms(const NodeExprContext& context, TermId node,
                                              TermId shape_node, TermStore& store) {
  // Without a shape set every node conforms, and the nesting count is not touched.
  if (context.shape_set == nullptr) return true;
  // The bound is checked before the scope is entered: with 16 tests already active, the 17th
  // fails.
  if (active_shape_tests >= NODE_EXPR_MAX_SHAPE_TESTS) {
    return std::unexpected(Error::recursion_limit(rdf::str_cat(
        "shape tests started from node expressions nested more than ", NODE_EXPR_MAX_SHAPE_TESTS,
        " deep; a shape whose node expression tests that shape again never ends")));
  }
  ShapeTestScope scope;
  if (context.shape_test != nullptr) return context.shape_test(context, node, shape_node, store);
  return node_conforms(node, shape_node, context.data_graph, context.shapes_graph,
                       *context.shape_set, store, context.vocabulary);
}

}  // namespace shacl
