// The set functions of aggregates: COUNT, SUM, MIN, MAX, AVG, SAMPLE, GROUP_CONCAT.
#pragma once

#include <optional>
#include <vector>

#include "lib/sparql/eval/execution.h"

namespace rdf::sparql {

// The aggregate's value over the member rows of one group; none for an error.
std::optional<RdfTerm> aggregate(Execution& ex, const AggregateRef& a, const std::vector<Row>& rows,
                                 const std::vector<uint32_t>& members);

}  // namespace rdf::sparql
