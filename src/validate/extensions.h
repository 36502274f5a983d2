// The steps of a validation that node expressions and SPARQL fill: the values expression of a
// shape (sh:values) and the focus nodes of a SPARQL-based target. The constraint components
// of SPARQL and node expressions are evaluate_component overloads (components.h).
#pragma once

#include <expected>
#include <vector>

#include "src/error/error.h"
#include "src/validate/context.h"

namespace shacl {

// Appends the nodes that the values expression `expression` yields for `focus` (any order,
// repeats allowed; the driver sorts and deduplicates the row).
std::expected<void, Error> values_expression_nodes(const RunConfig& config,
                                                   ValidationContext& context, TermId expression,
                                                   TermId focus, RunStore store,
                                                   std::vector<TermId>& out);

// Appends the focus nodes that the SPARQL-based target `target` selects.
std::expected<void, Error> sparql_target_nodes(const RunConfig& config, const Target& target,
                                               RunStore store, std::vector<TermId>& out);

}  // namespace shacl
