// The node-expression forms that run SPARQL queries: sh:select, sh:sparqlExpr and the sparql:
// functions that the engine evaluates. They report themselves unavailable until the queries
// can run through the SPARQL bridge.
#include <string_view>

#include "lib/util/str_cat.h"
#include "src/nodeexpr/forms.h"
#include "src/nodeexpr/sparql_call.h"

namespace shacl {

namespace {

Error unavailable(std::string_view feature) {
  return Error::invalid_shapes(rdf::str_cat(feature, " is not supported yet"));
}

}  // namespace

EvalResult eval_select(const ExprStep&, TermId) {
  return std::unexpected(unavailable("sh:select in a node expression"));
}

EvalResult eval_sparql_expr(const ExprStep&, TermId) {
  return std::unexpected(unavailable("sh:sparqlExpr"));
}

std::expected<NodeList, Error> eval_sparql_function(std::string_view function,
                                                    std::span<const CallArgument>, TermStore&,
                                                    TermId) {
  return std::unexpected(unavailable(rdf::str_cat("sparql:", function)));
}

}  // namespace shacl
