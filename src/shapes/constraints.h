// Reading the constraint parameters of one shape node into its list of constraints, in the
// compiler's fixed parameter order.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "src/shapes/compiler.h"
#include "src/error/error.h"
#include "src/store/term.h"

namespace shacl {

// The constraints of `node` with its compiled path (none for a node shape). Shape-valued
// parameters register their shapes as they are met.
std::expected<std::vector<Constraint>, Error> compile_constraints(ShapeCompiler& compiler,
                                                                  TermId node, const Path* path);

// The objects of (subject, predicate), ascending, without those that a reifier of the
// triple deactivates (its first sh:deactivated has the text "true").
std::vector<TermId> active_objects(const ShapeCompiler& compiler, TermId subject, TermId predicate);

// The members of the well-formed RDF list that the blank node `value` heads; otherwise
// [value].
std::vector<TermId> node_or_list_members(const ShapeCompiler& compiler, TermId value);

// The value's text, trimmed of Unicode white space, as an unsigned 32-bit decimal ("+"
// allowed). Fails with "{parameter} is not a non-negative integer".
std::expected<uint32_t, Error> parse_count(const TermStore& store, TermId value,
                                           std::string_view parameter);

// True when the first object of (subject, predicate) has exactly the text "true".
bool is_true_flag(const ShapeCompiler& compiler, TermId subject, TermId predicate);

// Each node read as a path at depth 0, in order; the first failure is returned.
std::expected<std::vector<Path>, Error> parse_paths(const ShapeCompiler& compiler,
                                                    const std::vector<TermId>& nodes);

// The qualified value shapes of the other property shapes of the parents of `node`,
// registered, ascending, without repeats.
std::vector<ShapeId> qualified_siblings(ShapeCompiler& compiler, TermId node);

}  // namespace shacl
