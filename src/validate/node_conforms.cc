// node_conforms: the shape test of node expressions and rule conditions, a validation of one
// node that stops at its first result.
#include "src/validate/node_conforms.h"

#include <optional>

#include "src/validate/context.h"
#include "src/validate/driver.h"

namespace shacl {

std::expected<bool, Error> node_conforms(TermId node, TermId shape_node, const Graph& data_graph,
                                         const Graph& shapes_graph, const ShapeSet& shape_set,
                                         TermStore& store, const Vocabulary& vocabulary,
                                         const NodeExprVocabulary& node_expr_vocabulary,
                                         const ExprTree* expressions) {
  std::optional<ShapeId> shape = find_shape(shape_set, shape_node);
  if (!shape) return true;
  // A cap of one result with every severity counted: a Warning or Info result fails the test
  // too, and the validation stops after the first constraint that produces one.
  RunConfig config{.cap = ResultCap{.max_results = 1, .counted_severities = std::nullopt},
                   .data_graph = data_graph,
                   .shape_set = shape_set,
                   .shapes_graph = shapes_graph,
                   .vocabulary = vocabulary,
                   .node_expr_vocabulary = node_expr_vocabulary,
                   .expressions = expressions};
  ValidationContext context;
  ResultList results;
  const TermId batch[] = {node};
  if (auto ok = validate_shape(config, *shape, batch, results, context, store); !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  return results.empty();
}

std::expected<bool, Error> node_expr_shape_test(const NodeExprContext& context, TermId node,
                                                TermId shape_node, TermStore& store) {
  return node_conforms(node, shape_node, context.data_graph, context.shapes_graph,
                       *context.shape_set, store, context.vocabulary,
                       context.node_expr_vocabulary, context.tree);
}

}  // namespace shacl
