// The node-expression steps of a validation: the values expression of a shape (sh:values)
// and the components sh:expression and sh:nodeByExpression. (SPARQL: sparql_components.cc.)
#include "src/validate/extensions.h"

#include "src/nodeexpr/eval.h"
#include "src/store/term_export.h"
#include "src/validate/components.h"

namespace shacl {
namespace {

// The context every node expression of a run is evaluated in: the run's graphs, no
// variables, and the shape set so that shape tests inside expressions run.
NodeExprContext expression_context(const RunConfig& config) {
  return NodeExprContext{
      config.data_graph, config.shapes_graph, config.vocabulary, config.node_expr_vocabulary, {},
      &config.shape_set};
}

// Evaluates `expression` for every value node in turn and hands (focus index, value, output)
// to `check`; the first Error of either ends the walk.
template <typename Check>
Outcome for_each_value_output(const ConstraintCall& call, TermId expression, Check&& check) {
  const NodeExprContext context = expression_context(call.config);
  const ValueSet& set = call.values;
  for (size_t i = 0; i < set.size(); ++i) {
    for (TermId v : set.row(i)) {
      auto output = eval_node_expr(expression, v, context, call.store.writable(), 0);
      if (!output) return std::unexpected(std::move(output.error()));
      if (auto ok = check(i, v, *output); !ok) return ok;
    }
  }
  return {};
}

}  // namespace

std::expected<void, Error> values_expression_nodes(const RunConfig& config, TermId expression,
                                                   TermId focus, RunStore store,
                                                   std::vector<TermId>& out) {
  auto nodes = eval_node_expr(expression, focus, expression_context(config), store.writable(), 0);
  if (!nodes) return std::unexpected(std::move(nodes.error()));
  out.insert(out.end(), nodes->begin(), nodes->end());
  return {};
}

// A value passes when the first output node's text is exactly "true".
Outcome evaluate_component(const ConstraintCall& call, const constraint::Expression& c) {
  const TermId component = call.vocab().sh_ExpressionConstraintComponent;
  return for_each_value_output(
      call, c.expression, [&](size_t i, TermId v, const NodeList& output) -> Outcome {
        const auto text = output.empty() ? std::nullopt : term_text(call.terms(), output.front());
        if (!text || *text != "true") {
          call.value_result(i, component, v).source_constraint = c.expression;
        }
        return {};
      });
}

// Every output node that is a compiled shape is a shape the value must conform to; one result
// per shape it does not conform to (a shape named twice is tested twice).
Outcome evaluate_component(const ConstraintCall& call, const constraint::NodeByExpression& c) {
  const TermId component = call.vocab().sh_NodeByExpressionConstraintComponent;
  return for_each_value_output(
      call, c.expression, [&](size_t i, TermId v, const NodeList& output) -> Outcome {
        for (TermId node : output) {
          const std::optional<ShapeId> shape = find_shape(call.config.shape_set, node);
          if (!shape) continue;
          auto conforms = conforms_to(call, *shape, std::span<const TermId>(&v, 1));
          if (!conforms) return std::unexpected(std::move(conforms.error()));
          if (!*conforms) call.value_result(i, component, v).source_constraint = c.expression;
        }
        return {};
      });
}

}  // namespace shacl
