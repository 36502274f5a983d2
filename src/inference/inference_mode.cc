// Inference mode names and the inference step before validation.
#include "src/inference/inference_mode.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lib/util/ascii.h"
#include "lib/util/str_cat.h"
#include "src/error/quoting.h"
#include "src/inference/rdfs_closure.h"
#include "src/inference/rules.h"
#include "src/store/node_name.h"

namespace shacl {

namespace {

// The most shapes the fixpoint error names.
constexpr size_t NAMED_SHAPES = 3;

// "; the rules of A, B and C still added triples in the last round", with "and n more shapes"
// past NAMED_SHAPES.
std::string still_adding(std::span<const ShapeId> adding, const ShapeSet& shape_set,
                         const Graph& shapes_graph, const TermStore& store) {
  // With no shape to name, the suffix is empty and the fixpoint message ends at its own sentence.
  if (adding.empty()) return {};
  const size_t named = std::min(adding.size(), NAMED_SHAPES);
  std::string text = "; the rules of ";
  for (size_t i = 0; i < named; ++i) {
    // The separator before each name after the first: three shapes give "A, B and C", but with
    // five the last named shape gets a comma too, giving "A, B, C and 2 more shapes".
    if (i > 0) text += i + 1 == named && adding.size() == named ? " and " : ", ";
    text += shapes_node_name(shapes_graph, store, shape_set.shapes[adding[i]].node);
  }
  if (adding.size() > named) {
    const size_t more = adding.size() - named;
    rdf::str_append(text, " and ", more, more == 1 ? " more shape" : " more shapes");
  }
  text += " still added triples in the last round";
  return text;
}

std::expected<Graph, Error> apply_rules_iterated(Graph graph, const ShapeSet& shape_set,
                                                 const Graph& shapes_graph, TermStore& store,
                                                 const Vocabulary& vocabulary,
                                                 const ExprTree& expressions) {
  Graph current = std::move(graph);
  std::vector<ShapeId> adding;
  for (uint32_t passes = 1;; ++passes) {
    // Only the last pass allowed notes which shapes still add: the error names them.
    const bool last = passes == MAX_RULE_PASSES;
    // apply_rules clears `adding` before refilling it, so the list names only the shapes of this
    // last pass.
    auto next = apply_rules(current, shape_set, shapes_graph, store, vocabulary, expressions,
                            MAX_INFERRED_TRIPLES, last ? &adding : nullptr);
    // A failing pass, including one over MAX_INFERRED_TRIPLES, ends the loop with its error
    // unchanged.
    if (!next) return next;
    // A pass that leaves the triple count unchanged is the fixpoint, and its graph is returned; on
    // the tenth pass this check comes before the limit error.
    if (triple_count(*next) == triple_count(current)) return next;
    current = std::move(*next);
    // Reached when the last allowed pass still grew the graph; the grown graph is dropped and the
    // error is returned instead.
    if (last) {
      return std::unexpected(Error::inference_limit(rdf::str_cat(
          "rules did not reach a fixpoint in ", MAX_RULE_PASSES,
          " rounds; the rule set may infer new terms without end",
          still_adding(adding, shape_set, shapes_graph, store))));
    }
  }
}

}  // namespace

std::expected<InferenceMode, std::string> parse_inference_mode(std::string_view name) {
  // Comparing the lowered name accepts "RDFS" or "Rules_Iterated"; the error quotes the lowered
  // name, not the caller's spelling.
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
      // One active rule under an active shape is enough; a deactivated shape hides all of its
      // rules.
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
      // Only the spo triples are read; shapes and rules play no part, and the closure may fail at
      // RDFS_MAX_TRIPLES.
      return compute_rdfs_closure(graph.spo, vocabulary);
    case InferenceMode::Rules:
      return apply_rules(graph, shape_set, shapes_graph, store, vocabulary, expressions);
    case InferenceMode::RulesIterated:
      return apply_rules_iterated(std::move(graph), shape_set, shapes_graph, store, vocabulary,
                                  expressions);
  }
  // Reached only by a mode outside the four enumerators; internal_failure throws, so no value is
  // returned.
  internal_failure("an inference mode outside its four values");
}

}  // namespace shacl
