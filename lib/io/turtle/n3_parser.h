// N3 parser: Notation3 as far as RDF can express it, over the Turtle lexer.
//
//   auto ok = rdf::io::parse_n3(text, "http://example.org/base", sink);
//
// Accepted beyond Turtle: the verbs "=" (owl:sameAs), "=>" (log:implies),
// "<=" (log:impliedBy), "has p", "is p of" and "<- p" (inverse), the keywords
// with or without '@' (a, has, is, of, true, false), resource paths with '!'
// (forward) and '^' (reverse), IRI property lists "[ id <iri> ... ]", and a
// subject without predicates. Refused with a syntax error, because RDF cannot
// hold them: formulae "{ ... }" (their statements are quoted, not asserted, so
// merging them would assert what the author did not), variables "?x" and the
// quantifiers @forAll / @forSome, and statements whose subject is a literal or
// whose predicate is not an IRI. "@keywords" is not supported. The prefix ":"
// stands for <#> until it is declared. Statements go
// to the sink in document order (the default graph); anonymous blank nodes
// get labels "-1", "-2", ... that no document can write.
#pragma once

#include <expected>
#include <string_view>

#include "lib/io/reader.h"
#include "lib/io/statement.h"

namespace rdf::io {

std::expected<void, Error> parse_n3(std::string_view text, std::string_view base_iri,
                                    StatementSink sink);
std::expected<void, Error> parse_n3(Reader& reader, std::string_view base_iri, StatementSink sink);

}  // namespace rdf::io
