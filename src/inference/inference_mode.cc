// Inference mode names and the inference step before validation.
#include "src/inference/inference_mode.h"

#include <utility>

#include "lib/util/ascii.h"
#include "lib/util/str_cat.h"
#include "src/inference/rdfs_closure.h"
#include "src/inference/rules.h"
#include "src/load/syntax_names.h"

namespace shacl {

namespace {

std::expected<Graph, Error> apply_rules_iterated(Graph graph, const ShapeSet& shape_set,
                                                 const Graph& shapes_graph, TermStore& store,
                                                 const Vocabulary& vocabulary,
                                                 const ExprTree& expressions) {
  Graph current = std::move(graph);
  for (uint32_t passes = 1;; ++passes) {
    auto next = apply_rules(current, shape_set, shapes_graph, store, vocabulary, expressions);
    if (!next) return next;
    if (triple_count(*next) == triple_count(current)) return next;
    current = std::move(*next);
    if (passes == MAX_RULE_PASSES) {
      return std::unexpected(Error::inference_limit(
          rdf::str_cat("rules did not reach a fixpoint in ", MAX_RULE_PASSES,
                       " rounds; the rule set may infer new terms without end")));
    }
  }
}

}  // namespace

std::expected<InferenceMode, std::string> parse_inference_mode(std::string_view name) {
  const std::string lower = rdf::ascii_lower(name);
  if (lower.empty() || lower == "none") return InferenceMode::None;
  if (lower == "rdfs") return InferenceMode::Rdfs;
  if (lower == "rules") return InferenceMode::Rules;
  if (lower == "rules-iterated" || lower == "rules_iterated") return InferenceMode::RulesIterated;
  return std::unexpected(rdf::str_cat("unknown inference ", quoted_name(lower),
                                      "; use \"none\", \"rdfs\", \"rules\" or \"rules-iterated\""));
}

bool has_active_rules(const ShapeSet& shape_set) {
  for (const Shape& shape : shape_set.shapes) {
    if (shape.deactivated) continue;
    for (const Rule& rule : shape.rules) {
      if (!rule.deactivated) return true;
    }
  }
  return false;
}

std::expected<Graph, Error> apply_inference(InferenceMode mode, Graph graph,
                                            const ShapeSet& shape_set, const Graph& shapes_graph,
                                            TermStore& store, const Vocabulary& vocabulary,
                                            const ExprTree& expressions) {
  switch (mode) {
    case InferenceMode::None:
      return graph;
    case InferenceMode::Rdfs:
      return compute_rdfs_closure(graph.spo, vocabulary);
    case InferenceMode::Rules:
      return apply_rules(graph, shape_set, shapes_graph, store, vocabulary, expressions);
    case InferenceMode::RulesIterated:
      return apply_rules_iterated(std::move(graph), shape_set, shapes_graph, store, vocabulary,
                                  expressions);
  }
  internal_failure("an inference mode outside its four values");
}

}  // namespace shacl
