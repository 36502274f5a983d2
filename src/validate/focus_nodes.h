// focus_nodes: the focus nodes of one shape's targets in the data graph.
#pragma once

#include <expected>
#include <span>
#include <vector>

#include "src/error/error.h"
#include "src/validate/context.h"

namespace shacl {

// The union of the nodes each target selects, ascending, without repeats. Fails with the error
// of a SPARQL target or of a targetWhere shape validation (run on `context`).
std::expected<std::vector<TermId>, Error> focus_nodes(const RunConfig& config,
                                                      std::span<const Target> targets,
                                                      ValidationContext& context, RunStore store);

// Every subject and object of the graph's triples, ascending, without repeats.
std::vector<TermId> subjects_and_objects(const Graph& graph);

}  // namespace shacl
