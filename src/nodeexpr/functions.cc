// The functions of the node-expression namespace, evaluated from their compiled nodes.
#include <algorithm>

#include "src/nodeexpr/forms.h"
#include "src/nodeexpr/list_ops.h"
#include "src/nodeexpr/literals.h"
#include "src/valueset/class_membership.h"

namespace shacl {

namespace {

// The count includes repeats: [a, a, b] gives 3.
EvalResult count_fn(const ExprStep& step) {
  NODE_EXPR_TRY(nodes, step.eval(step.node.arg));
  return NodeList{integer_literal(step.store, static_cast<int64_t>(nodes.size()))};
}

// The first occurrence of each node is kept where it stands: [b, a, b] gives [b, a].
EvalResult distinct_fn(const ExprStep& step) {
  NODE_EXPR_TRY(nodes, step.eval(step.node.arg));
  distinct_in_order(nodes);
  return std::move(nodes);
}

EvalResult exists_fn(const ExprStep& step) {
  NODE_EXPR_TRY(nodes, step.eval(step.node.arg));
  return NodeList{boolean_literal(step.store, !nodes.empty())};
}

EvalResult if_fn(const ExprStep& step) {
  NODE_EXPR_TRY(nodes, step.eval(step.node.arg));
  // Only the first node is read, and only the exact text "true" holds, so "1", "TRUE" or an empty
  // result pick the else branch.
  bool holds = !nodes.empty() && is_lexically_true(nodes.front(), step.store);
  ExprRef branch = holds ? step.node.then_branch : step.node.else_branch;
  // A missing branch yields the empty list rather than an error.
  if (branch == NO_EXPR) return NodeList{};
  return step.eval(branch);
}

EvalResult sum_fn(const ExprStep& step) {
  NODE_EXPR_TRY(nodes, step.eval(step.node.arg));
  // Nodes that are not numbers add nothing to the total.
  double total = sum_as_double(nodes, step.store);
  // The result is an integer only when every node is an xsd:integer literal; the double total is
  // then saturated into the int64 range. An empty list also takes this branch, because all_of
  // holds on an empty range.
  if (all_of_datatype(nodes, step.vocab().xsd_integer, step.store)) {
    return NodeList{integer_literal(step.store, saturating_i64(total))};
  }
  return NodeList{decimal_literal(step.store, total)};
}

EvalResult extreme_fn(const ExprStep& step, Extreme rule) {
  NODE_EXPR_TRY(nodes, step.eval(step.node.arg));
  std::optional<TermId> found = numeric_extreme(nodes, rule, step.store);
  // An empty input has no extreme and gives the empty list.
  if (!found) return NodeList{};
  return NodeList{*found};
}

EvalResult limit_fn(const ExprStep& step) {
  std::optional<int64_t> n = step.node.number;
  NODE_EXPR_TRY(nodes, step.input_nodes());
  // A negative limit clamps to 0 and a missing number leaves the list whole. For example, a limit
  // of 3 on five nodes keeps the first three, and a limit of -2 keeps none.
  if (n) nodes.resize(std::min(static_cast<uint64_t>(std::max<int64_t>(*n, 0)), nodes.size()));
  return std::move(nodes);
}

EvalResult offset_fn(const ExprStep& step) {
  std::optional<int64_t> n = step.node.number;
  // An offset below 1, or none at all, skips nothing. For example, an offset of 2 on [a, b, c]
  // leaves [c], and an offset of 9 leaves [].
  uint64_t skip = n && *n >= 1 ? static_cast<uint64_t>(*n) : 0;
  NODE_EXPR_TRY(nodes, step.input_nodes());
  nodes.erase(nodes.begin(),
              nodes.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(skip, nodes.size())));
  return std::move(nodes);
}

EvalResult intersection_fn(const ExprStep& step) {
  // intersect_members keeps repeats from the first member; distinct_in_order then drops them
  // without reordering.
  NODE_EXPR_TRY(nodes, intersect_members(step, step.node.members));
  distinct_in_order(nodes);
  return std::move(nodes);
}

EvalResult remove_fn(const ExprStep& step) {
  NODE_EXPR_TRY(nodes, step.input_nodes());
  // The input is evaluated before the nodes to remove, so an input error is reported first. Every
  // copy of a removed node goes.
  NODE_EXPR_TRY(removed, step.eval(step.node.arg));
  remove_present(nodes, removed);
  return std::move(nodes);
}

EvalResult instances_of_fn(const ExprStep& step) {
  NODE_EXPR_TRY(classes, step.eval(step.node.arg));
  const Graph& data = step.context.data_graph;
  NodeList out;
  for (TermId cls : classes) class_instances(data, step.vocab(), cls, out);
  // Classes are gathered one after another and then made an ascending set, so an instance shared
  // by two classes appears once.
  sort_unique(out);
  return out;
}

EvalResult order_by_fn(const ExprStep& step) {
  bool descending = step.node.flag;
  NODE_EXPR_TRY(nodes, step.input_nodes());
  std::vector<KeyedNode> entries;
  entries.reserve(nodes.size());
  for (TermId node : nodes) {
    // Each node's key is the first node its key expression gives with that node as focus. An empty
    // result leaves the node keyless, and sort_keyed_nodes places it apart from the keyed ones.
    NODE_EXPR_TRY(keys, step.eval_at(step.node.arg, node));
    entries.push_back(keys.empty() ? KeyedNode{false, NO_TERM, node}
                                   : KeyedNode{true, keys.front(), node});
  }
  sort_keyed_nodes(entries, descending, step.store, step.vocab());
  NodeList out;
  out.reserve(entries.size());
  for (const KeyedNode& entry : entries) out.push_back(entry.node);
  return out;
}

EvalResult var_fn(const ExprStep& step) {
  if (!step.node.has_name) return NodeList{};
  const std::string& name = step.node.name;
  // "focusNode" is tested before the context's variables, so a context variable of that name is
  // never read.
  if (name == "focusNode") return NodeList{step.focus};
  if (const ExprVariable* variable = find_variable(step.context.variables, name)) {
    return NodeList{variable->value};
  }
  return NodeList{};
}

EvalResult flat_map_fn(const ExprStep& step) {
  NODE_EXPR_TRY(nodes, step.input_nodes());
  NodeList out;
  for (TermId node : nodes) {
    // The expression is evaluated once per input node, with that node as focus, and the results
    // are concatenated in input order.
    NODE_EXPR_TRY(results, step.eval_at(step.node.arg, node));
    out.insert(out.end(), results.begin(), results.end());
  }
  return out;
}

EvalResult conforms_to_shape_fn(const ExprStep& step) {
  // Both arguments are evaluated before the empty check, so an error in either fails the call even
  // when the other is empty.
  NODE_EXPR_TRY(nodes, step.eval(step.node.members[0]));
  NODE_EXPR_TRY(shapes, step.eval(step.node.members[1]));
  // Only the first node and the first shape are tested; the rest of each list is ignored.
  if (nodes.empty() || shapes.empty()) return NodeList{};
  NODE_EXPR_TRY(conforms,
                expr_node_conforms(step.context, nodes.front(), shapes.front(), step.store));
  return NodeList{boolean_literal(step.store, conforms)};
}

EvalResult match_all_fn(const ExprStep& step) {
  NODE_EXPR_TRY(nodes, step.input_nodes());
  // An empty input gives true. Otherwise testing stops at the first node that does not conform.
  for (TermId node : nodes) {
    NODE_EXPR_TRY(conforms, expr_node_conforms(step.context, node, step.node.value, step.store));
    if (!conforms) return NodeList{boolean_literal(step.store, false)};
  }
  return NodeList{boolean_literal(step.store, true)};
}

}  // namespace

EvalResult eval_function(const ExprStep& step) {
  // Forms whose parameters were malformed fail before anything is evaluated.
  if (step.node.error) return std::unexpected(*step.node.error);
  switch (step.node.form) {
    case ExprForm::PathValues:
      return path_values_from(step);
    case ExprForm::Count:
      return count_fn(step);
    case ExprForm::Distinct:
      return distinct_fn(step);
    case ExprForm::Exists:
      return exists_fn(step);
    case ExprForm::If:
      return if_fn(step);
    case ExprForm::Concat:
      return eval_members(step, step.node.members);
    case ExprForm::Sum:
      return sum_fn(step);
    case ExprForm::Min:
      return extreme_fn(step, Extreme::Min);
    case ExprForm::Max:
      return extreme_fn(step, Extreme::Max);
    case ExprForm::Limit:
      return limit_fn(step);
    case ExprForm::Offset:
      return offset_fn(step);
    case ExprForm::Intersection:
      return intersection_fn(step);
    case ExprForm::Remove:
      return remove_fn(step);
    case ExprForm::InstancesOf:
      return instances_of_fn(step);
    case ExprForm::OrderBy:
      return order_by_fn(step);
    case ExprForm::Var:
      return var_fn(step);
    case ExprForm::FlatMap:
      return flat_map_fn(step);
    case ExprForm::ConformsToShape:
      return conforms_to_shape_fn(step);
    case ExprForm::FilterShape: {
      NODE_EXPR_TRY(nodes, step.input_nodes());
      return conforming_nodes(step, nodes, step.node.value, false);
    }
    case ExprForm::FindFirst: {
      NODE_EXPR_TRY(nodes, step.input_nodes());
      return conforming_nodes(step, nodes, step.node.value, true);
    }
    case ExprForm::MatchAll:
      return match_all_fn(step);
    case ExprForm::NodesMatching:
      // Every subject and object of the data graph is tested, each once, in ascending order.
      return conforming_nodes(step, graph_nodes(step.context.data_graph), step.node.value, false);
    default:
      // Reached only for a form this switch does not list.
      internal_failure("a node-expression form without an evaluation");
  }
}

}  // namespace shacl
