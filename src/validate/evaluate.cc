// The constraint dispatch: one entry per Constraint alternative.
#include "src/validate/evaluate.h"

#include <variant>

#include "src/validate/components.h"

namespace shacl {

// Forwards to the evaluate_component overload for the alternative held in constraint.body and
// returns its Outcome unchanged.
std::expected<void, Error> evaluate_constraint(const RunConfig& config, const Shape& shape,
                                               const Constraint& constraint, const ValueSet& values,
                                               ResultList& results, ValidationContext& context,
                                               RunStore store) {
  // An empty value set appends nothing and skips the component, so no nested shape validation,
  // SPARQL or node-expression work runs for a frame with no values.
  if (values.empty()) return {};
  const ConstraintCall call{config, shape, values, results, context, store};
  return std::visit([&](const auto& body) { return evaluate_component(call, body); },
                    constraint.body);
}

}  // namespace shacl
