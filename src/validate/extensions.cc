// The node-expression steps of a validation, until their engine is connected: each reports
// that the feature is unavailable rather than passing silently. (SPARQL: sparql_components.cc.)
#include "src/validate/extensions.h"

#include "lib/util/str_cat.h"
#include "src/validate/components.h"

namespace shacl {
namespace {

Error unavailable(std::string_view feature) {
  return Error::invalid_shapes(rdf::str_cat(feature, " is not supported yet"));
}

}  // namespace

std::expected<void, Error> values_expression_nodes(const RunConfig&, TermId, TermId, RunStore,
                                                   std::vector<TermId>&) {
  return std::unexpected(unavailable("sh:values"));
}

Outcome evaluate_component(const ConstraintCall&, const constraint::Expression&) {
  return std::unexpected(unavailable("sh:expression"));
}

Outcome evaluate_component(const ConstraintCall&, const constraint::NodeByExpression&) {
  return std::unexpected(unavailable("sh:nodeByExpression"));
}

}  // namespace shacl
