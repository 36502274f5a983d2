// Inference before validation: the mode names and the step that replaces a data graph by
// the graph with the entailed triples added.
//
//   std::expected<InferenceMode, std::string> mode = parse_inference_mode("rdfs");
//   std::expected<Graph, Error> data = apply_inference(*mode, std::move(graph), shape_set,
//                                                      shapes_graph, store, vocabulary,
//                                                      expressions);
//
// The SHACL rules modes run the rules engine (rules.h): one pass, or passes until one adds
// nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "src/nodeexpr/tree.h"
#include "src/shapes/shape_set.h"
#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"

namespace shacl {

enum class InferenceMode : uint8_t {
  None = 0,           // "none" or the empty name
  Rdfs = 1,           // "rdfs"
  Rules = 2,          // "rules": one pass of the shapes' rules
  RulesIterated = 3,  // "rules-iterated" or "rules_iterated": passes until nothing is added
};

// The most rule passes of RulesIterated.
inline constexpr uint32_t MAX_RULE_PASSES = 10;

// The mode of a name, compared after ASCII lower-casing. The error is the complete message:
// unknown inference "{name}"; use "none", "rdfs", "rules" or "rules-iterated".
std::expected<InferenceMode, std::string> parse_inference_mode(std::string_view name);

// Whether some shape that is not deactivated has a rule that is not deactivated.
bool has_active_rules(const ShapeSet& shape_set);

// The graph to validate: `graph` itself for None, its RDFS closure for Rdfs, and for the rules
// modes the graph after one pass, or after passes until one adds nothing (at most
// MAX_RULE_PASSES). Errors: the closure's and the passes' InferenceLimit, and any error of a
// rule pass. `expressions`: the node expressions of `shape_set`, compiled (compile_node_expressions).
std::expected<Graph, Error> apply_inference(InferenceMode mode, Graph graph,
                                            const ShapeSet& shape_set, const Graph& shapes_graph,
                                            TermStore& store, const Vocabulary& vocabulary,
                                            const ExprTree& expressions);

}  // namespace shacl
