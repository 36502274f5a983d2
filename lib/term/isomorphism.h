// Isomorphism of RDF graphs and datasets held by value: equal up to a
// one-to-one renaming of blank nodes (blank nodes inside triple terms and graph
// names included). Both sides are taken as sets: duplicates do not count.
//
//   if (!rdf::isomorphic(parsed, expected)) fail();
//
// Blank nodes are first told apart by iterated hashing of their surroundings;
// the remaining ties are resolved by a backtracking search.
#pragma once

#include <optional>
#include <span>

#include "lib/term/rdf_term.h"

namespace rdf {

// A statement of a dataset: a triple and its graph name (none for the default graph).
struct RdfQuad {
  RdfTerm subject;
  RdfTerm predicate;
  RdfTerm object;
  std::optional<RdfTerm> graph;
  friend bool operator==(const RdfQuad&, const RdfQuad&) = default;
};

bool isomorphic(std::span<const RdfTriple> a, std::span<const RdfTriple> b);
bool isomorphic(std::span<const RdfQuad> a, std::span<const RdfQuad> b);

}  // namespace rdf
