// The allowed predicates of sh:closed: from the shape's own property shapes (sh:closed true),
// or from the shapes that a focus node's types reach (sh:closed sh:ByTypes).
#pragma once

#include <span>
#include <vector>

#include "src/validate/context.h"

namespace shacl {

// The most shapes reachable_property_predicates examines.
inline constexpr size_t MAX_REACHABLE_SHAPE_VISITS = 64;

// The ignored properties and the single-predicate paths of the shape's property shapes,
// ascending, without repeats.
std::vector<TermId> closed_allowed_predicates(const ShapeSet& set,
                                              std::span<const Constraint> constraints,
                                              std::span<const TermId> ignored);

// The predicates of the single-predicate property shapes of `shape` and of the shapes it
// reaches through sh:and, sh:or, sh:xone and sh:node (unsorted, may repeat).
std::vector<TermId> reachable_property_predicates(const ShapeSet& set, const Shape& shape);

// The ignored properties, rdf:type, and the reachable property predicates of the shapes that
// are, or target, a class of the focus node or one of their superclasses in the data graph;
// ascending, without repeats.
std::vector<TermId> closed_allowed_predicates_by_types(const RunConfig& config, TermId focus,
                                                       std::span<const TermId> ignored);

}  // namespace shacl
