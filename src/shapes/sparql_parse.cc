// Parsing shapes-graph queries with the SPARQL engine's parser.
#include "lib/sparql/syntax/parser.h"
#include "lib/util/str_cat.h"
#include "src/shapes/sparql_query.h"

namespace shacl {

std::expected<std::shared_ptr<const SparqlQuery>, Error> parse_sparql_query(
    std::string_view prologue, std::string_view query) {
  std::string text = rdf::str_cat(prologue, query);
  std::expected<rdf::sparql::Query, std::string> parsed = rdf::sparql::parse_query(text);
  if (!parsed) return std::unexpected(Error::sparql(std::move(parsed.error())));
  return std::make_shared<const SparqlQuery>(SparqlQuery{std::move(*parsed)});
}

bool is_construct_query(const SparqlQuery& query) {
  return query.algebra.form == rdf::sparql::QueryForm::Construct;
}

}  // namespace shacl
