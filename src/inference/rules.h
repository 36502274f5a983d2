// The SHACL rules engine: one pass of the active rules of a shape set (sh:TripleRule and
// sh:SPARQLRule) over a data graph, in the order of the shapes' and the rules' sh:order.
//
//   std::expected<Graph, Error> next =
//       apply_rules(graph, shape_set, shapes_graph, store, vocab, expressions);
//
// Rules whose shape order and rule order are equal form a group: they all read the same
// working graph, and their triples join it when the group ends, so that later groups see
// them. New terms (literals from node expressions, blank nodes of CONSTRUCT templates) are
// interned into `store`; they stay there whether the pass succeeds or fails.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "lib/sparql/engine.h"
#include "src/nodeexpr/tree.h"
#include "src/shapes/shape_set.h"
#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"

namespace shacl {

// The most triples a working graph plus one group's inferred triples may hold when merged.
inline constexpr uint64_t MAX_INFERRED_TRIPLES = 50'000'000;

// One entry of a pass's schedule: the active rules of `shape` whose order is `rule_order`.
struct RuleOrderKey {
  ShapeId shape = 0;
  double shape_order = 0;
  double rule_order = 0;
};

// The keys of a pass in the order they run: by shape order, then rule order, ties in ShapeId
// order. An order that is NaN sorts after every number and equals only another NaN.
std::vector<RuleOrderKey> rule_schedule(const ShapeSet& shape_set);

// A new graph: `graph` (read) with the inferred triples of one pass added. `expressions`: the
// node expressions of `shape_set`, compiled once (compile_node_expressions); a pass compiles none.
// Fails with InferenceLimit as soon as the working graph plus the triples its group has made,
// repeats included, would pass `limit` (tests lower it). When `adding` is given, it receives
// the shapes, ascending, whose rules made a triple that their group's working graph lacked.
std::expected<Graph, Error> apply_rules(const Graph& graph, const ShapeSet& shape_set,
                                        const Graph& shapes_graph, TermStore& store,
                                        const Vocabulary& vocabulary, const ExprTree& expressions,
                                        uint64_t limit = MAX_INFERRED_TRIPLES,
                                        std::vector<ShapeId>* adding = nullptr);

// The graph's triples and the inferred ones in one new graph. Fails with InferenceLimit when
// their count, repeats included, passes `limit`.
std::expected<Graph, Error> merge_inferred(const Graph& graph, std::vector<Triple> inferred,
                                           uint64_t limit = MAX_INFERRED_TRIPLES);

// The next triple of a CONSTRUCT result, or none at its end. An engine error also ends it and
// is kept in `error`.
std::optional<rdf::RdfTriple> next_constructed_triple(rdf::sparql::Triples& triples,
                                                      std::optional<Error>& error);

}  // namespace shacl
