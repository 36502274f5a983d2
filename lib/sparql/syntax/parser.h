// The SPARQL query parser: text in, translated algebra out.
//
//   std::expected<rdf::sparql::Query, std::string> q = rdf::sparql::parse_query(text);
//   if (!q) show(q.error());  // "line 3, column 14: expected '}' but found 'FILTER'"
//
// The whole SPARQL 1.1 query language with the SPARQL 1.2 additions (triple
// terms, reified triples and annotations, directional literals, VERSION, the
// triple-term and base-direction functions). No base IRI is given: a relative
// IRI is an error unless the query declares BASE. A prefix declared twice takes
// its later namespace. Nothing is thrown; every error is a text with a position.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "lib/sparql/algebra/algebra.h"

namespace rdf::sparql {

std::expected<Query, std::string> parse_query(std::string_view text);

// The same parse, with the error's byte offset in `text` kept apart from its message, for
// callers that report positions in a text of their own.
struct ParseError {
  size_t offset = 0;
  std::string message;
};
std::expected<Query, ParseError> parse_query_located(std::string_view text);

// "line L, column C" of a byte offset in `text` (lines and columns from 1, columns counting
// characters), as the parser's messages write it.
std::string text_position(std::string_view text, size_t offset);

}  // namespace rdf::sparql
