// The functions of the node-expression namespace, tried in a fixed order by their key
// parameters: the first key the node has decides.
#include <algorithm>
#include <array>

#include "src/nodeexpr/forms.h"
#include "src/nodeexpr/list_ops.h"
#include "src/nodeexpr/literals.h"
#include "src/valueset/class_membership.h"

namespace shacl {

namespace {

Error invalid(std::string message) { return Error::invalid_shapes(std::move(message)); }

// The members of the list at `head`, or the error `message` when it is malformed.
std::expected<std::vector<TermId>, Error> list_members(const ExprStep& step, TermId head,
                                                       const char* message) {
  std::optional<std::vector<TermId>> members = read_list(step.shapes(), head, step.vocab());
  if (!members) return std::unexpected(invalid(message));
  return std::move(*members);
}

EvalResult path_values_fn(const ExprStep& step, TermId path_node) {
  return path_values_from(step, step.nx().focusNode, path_node);
}

EvalResult count_fn(const ExprStep& step, TermId arg) {
  NODE_EXPR_TRY(nodes, step.eval(arg));
  return NodeList{integer_literal(step.store, static_cast<int64_t>(nodes.size()))};
}

EvalResult distinct_fn(const ExprStep& step, TermId arg) {
  NODE_EXPR_TRY(nodes, step.eval(arg));
  distinct_in_order(nodes);
  return std::move(nodes);
}

EvalResult exists_fn(const ExprStep& step, TermId arg) {
  NODE_EXPR_TRY(nodes, step.eval(arg));
  return NodeList{boolean_literal(step.store, !nodes.empty())};
}

EvalResult if_fn(const ExprStep& step, TermId condition) {
  NODE_EXPR_TRY(nodes, step.eval(condition));
  bool holds = !nodes.empty() && is_lexically_true(nodes.front(), step.store);
  std::optional<TermId> branch = step.value(holds ? step.nx().then : step.nx().else_);
  if (!branch) return NodeList{};
  return step.eval(*branch);
}

EvalResult concat_fn(const ExprStep& step, TermId head) {
  NODE_EXPR_TRY(members, list_members(step, head, "shnex:concat needs a list"));
  return eval_members(step, members);
}

EvalResult sum_fn(const ExprStep& step, TermId arg) {
  NODE_EXPR_TRY(nodes, step.eval(arg));
  double total = sum_as_double(nodes, step.store);
  if (all_of_datatype(nodes, step.vocab().xsd_integer, step.store)) {
    return NodeList{integer_literal(step.store, saturating_i64(total))};
  }
  return NodeList{decimal_literal(step.store, total)};
}

EvalResult extreme_fn(const ExprStep& step, TermId arg, Extreme rule) {
  NODE_EXPR_TRY(nodes, step.eval(arg));
  std::optional<TermId> found = numeric_extreme(nodes, rule, step.store);
  if (!found) return NodeList{};
  return NodeList{*found};
}

EvalResult min_fn(const ExprStep& step, TermId arg) { return extreme_fn(step, arg, Extreme::Min); }
EvalResult max_fn(const ExprStep& step, TermId arg) { return extreme_fn(step, arg, Extreme::Max); }

std::optional<int64_t> count_parameter(const ExprStep& step, TermId value) {
  std::optional<std::string_view> text = text_of(step, value);
  if (!text) return std::nullopt;
  return parse_i64_lexical(*text);
}

EvalResult limit_fn(const ExprStep& step, TermId arg) {
  std::optional<int64_t> n = count_parameter(step, arg);
  NODE_EXPR_TRY(nodes, step.input_nodes());
  if (n) nodes.resize(std::min(static_cast<uint64_t>(std::max<int64_t>(*n, 0)), nodes.size()));
  return std::move(nodes);
}

EvalResult offset_fn(const ExprStep& step, TermId arg) {
  std::optional<int64_t> n = count_parameter(step, arg);
  uint64_t skip = n && *n >= 1 ? static_cast<uint64_t>(*n) : 0;
  NODE_EXPR_TRY(nodes, step.input_nodes());
  nodes.erase(nodes.begin(),
              nodes.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(skip, nodes.size())));
  return std::move(nodes);
}

EvalResult intersection_fn(const ExprStep& step, TermId head) {
  NODE_EXPR_TRY(members, list_members(step, head, "shnex:intersection needs a list"));
  NODE_EXPR_TRY(nodes, intersect_members(step, members));
  distinct_in_order(nodes);
  return std::move(nodes);
}

EvalResult remove_fn(const ExprStep& step, TermId arg) {
  NODE_EXPR_TRY(nodes, step.input_nodes());
  NODE_EXPR_TRY(removed, step.eval(arg));
  remove_present(nodes, removed);
  return std::move(nodes);
}

EvalResult instances_of_fn(const ExprStep& step, TermId arg) {
  NODE_EXPR_TRY(classes, step.eval(arg));
  const Graph& data = step.context.data_graph;
  NodeList out;
  for (TermId cls : classes) class_instances(data, step.vocab(), cls, out);
  sort_unique(out);
  return out;
}

EvalResult order_by_fn(const ExprStep& step, TermId key_expression) {
  std::optional<TermId> desc = step.value(step.nx().desc);
  bool descending = desc && is_lexically_true(*desc, step.store);
  NODE_EXPR_TRY(nodes, step.input_nodes());
  std::vector<KeyedNode> entries;
  entries.reserve(nodes.size());
  for (TermId node : nodes) {
    NODE_EXPR_TRY(keys, step.eval_at(key_expression, node));
    entries.push_back(keys.empty() ? KeyedNode{false, NO_TERM, node}
                                   : KeyedNode{true, keys.front(), node});
  }
  sort_keyed_nodes(entries, descending, step.store, step.vocab());
  NodeList out;
  out.reserve(entries.size());
  for (const KeyedNode& entry : entries) out.push_back(entry.node);
  return out;
}

EvalResult var_fn(const ExprStep& step, TermId name_node) {
  std::optional<std::string_view> name = text_of(step, name_node);
  if (!name) return NodeList{};
  if (*name == "focusNode") return NodeList{step.focus};
  if (const ExprVariable* variable = find_variable(step.context.variables, *name)) {
    return NodeList{variable->value};
  }
  return NodeList{};
}

EvalResult flat_map_fn(const ExprStep& step, TermId mapped) {
  NODE_EXPR_TRY(nodes, step.input_nodes());
  NodeList out;
  for (TermId node : nodes) {
    NODE_EXPR_TRY(results, step.eval_at(mapped, node));
    out.insert(out.end(), results.begin(), results.end());
  }
  return out;
}

EvalResult conforms_to_shape_fn(const ExprStep& step, TermId head) {
  NODE_EXPR_TRY(members, list_members(step, head, "shnex:conformsToShape needs a list"));
  if (members.size() != 2) {
    return std::unexpected(invalid("shnex:conformsToShape takes a node and a shape"));
  }
  NODE_EXPR_TRY(nodes, step.eval(members[0]));
  NODE_EXPR_TRY(shapes, step.eval(members[1]));
  if (nodes.empty() || shapes.empty()) return NodeList{};
  NODE_EXPR_TRY(conforms,
                expr_node_conforms(step.context, nodes.front(), shapes.front(), step.store));
  return NodeList{boolean_literal(step.store, conforms)};
}

EvalResult filter_shape_fn(const ExprStep& step, TermId shape) {
  NODE_EXPR_TRY(nodes, step.input_nodes());
  return conforming_nodes(step, nodes, shape, false);
}

EvalResult find_first_fn(const ExprStep& step, TermId shape) {
  NODE_EXPR_TRY(nodes, step.input_nodes());
  return conforming_nodes(step, nodes, shape, true);
}

EvalResult match_all_fn(const ExprStep& step, TermId shape) {
  NODE_EXPR_TRY(nodes, step.input_nodes());
  for (TermId node : nodes) {
    NODE_EXPR_TRY(conforms, expr_node_conforms(step.context, node, shape, step.store));
    if (!conforms) return NodeList{boolean_literal(step.store, false)};
  }
  return NodeList{boolean_literal(step.store, true)};
}

EvalResult nodes_matching_fn(const ExprStep& step, TermId shape) {
  return conforming_nodes(step, graph_nodes(step.context.data_graph), shape, false);
}

struct NamedFunction {
  TermId NodeExprVocabulary::* key;
  EvalResult (*eval)(const ExprStep& step, TermId key_value);
};

// In the order in which the functions are tried.
constexpr std::array<NamedFunction, 22> NAMED_FUNCTIONS = {{
    {&NodeExprVocabulary::pathValues, path_values_fn},
    {&NodeExprVocabulary::count, count_fn},
    {&NodeExprVocabulary::distinct, distinct_fn},
    {&NodeExprVocabulary::exists, exists_fn},
    {&NodeExprVocabulary::if_, if_fn},
    {&NodeExprVocabulary::concat, concat_fn},
    {&NodeExprVocabulary::sum, sum_fn},
    {&NodeExprVocabulary::min, min_fn},
    {&NodeExprVocabulary::max, max_fn},
    {&NodeExprVocabulary::limit, limit_fn},
    {&NodeExprVocabulary::offset, offset_fn},
    {&NodeExprVocabulary::intersection, intersection_fn},
    {&NodeExprVocabulary::remove, remove_fn},
    {&NodeExprVocabulary::instancesOf, instances_of_fn},
    {&NodeExprVocabulary::orderBy, order_by_fn},
    {&NodeExprVocabulary::var, var_fn},
    {&NodeExprVocabulary::flatMap, flat_map_fn},
    {&NodeExprVocabulary::conformsToShape, conforms_to_shape_fn},
    {&NodeExprVocabulary::filterShape, filter_shape_fn},
    {&NodeExprVocabulary::findFirst, find_first_fn},
    {&NodeExprVocabulary::matchAll, match_all_fn},
    {&NodeExprVocabulary::nodesMatching, nodes_matching_fn},
}};

}  // namespace

EvalResult intersect_members(const ExprStep& step, const std::vector<TermId>& members) {
  if (members.empty()) return NodeList{};
  NODE_EXPR_TRY(acc, step.eval(members.front()));
  for (size_t i = 1; i < members.size(); ++i) {
    NODE_EXPR_TRY(other, step.eval(members[i]));
    retain_present(acc, other);
  }
  return std::move(acc);
}

std::optional<EvalResult> eval_named_function(const ExprStep& step) {
  const NodeExprVocabulary& nx = step.nx();
  for (const NamedFunction& function : NAMED_FUNCTIONS) {
    if (std::optional<TermId> value = step.value(nx.*function.key)) {
      return function.eval(step, *value);
    }
  }
  return std::nullopt;
}

}  // namespace shacl
