// The SPARQL query parser: text in, translated algebra out.
//
//   std::expected<rdf::sparql::Query, rdf::Error> q = rdf::sparql::parse_query(text);
//   if (!q) show(q.error().message());  // "line 3, column 14: expected '}' but found 'FILTER'"
//   q.error().offset                     // the byte offset of that place in `text`
//
// The whole SPARQL 1.1 query language with the SPARQL 1.2 additions (triple
// terms, reified triples and annotations, directional literals, VERSION, the
// triple-term and base-direction functions). No base IRI is given: a relative
// IRI is an error unless the query declares BASE. A prefix declared twice takes
// its later namespace. Nothing is thrown; every error has a position.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "lib/sparql/algebra/algebra.h"
#include "lib/util/error.h"

namespace rdf::sparql {

std::expected<Query, Error> parse_query(std::string_view text);

}  // namespace rdf::sparql
