// evaluate_constraint: turns one compiled constraint over a frame's value set into results.
#pragma once

#include <expected>

#include "src/error/error.h"
#include "src/validate/context.h"

namespace shacl {

// Appends the results of `constraint` of `shape` over `values` to `results`. Fails only with
// the errors of nested work (shape validation, SPARQL, node expressions); the results appended
// before the error stay in the list.
std::expected<void, Error> evaluate_constraint(const RunConfig& config, const Shape& shape,
                                               const Constraint& constraint, const ValueSet& values,
                                               ResultList& results, ValidationContext& context,
                                               RunStore store);

}  // namespace shacl
