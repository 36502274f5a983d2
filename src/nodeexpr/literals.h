// Terms that node expressions make or bring in: typed literals of counts, sums and tests,
// terms of SPARQL results, and the number readings of texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "lib/term/rdf_term.h"
#include "src/store/interner.h"
#include "src/store/term.h"

namespace shacl {

// The xsd:integer literal of `value`: decimal digits, '-' before a negative value, no '+',
// no leading zeros.
TermId integer_literal(TermStore& store, int64_t value);

// The xsd:boolean literal "true" or "false".
TermId boolean_literal(TermStore& store, bool value);

// The xsd:decimal literal of a finite `value`: the shortest positional text that reads back
// as the same double, with ".0" appended when it has no '.' (3.0, 2.5, 0.0000001, -0.0).
// A value that is not finite has no decimal form: it becomes the xsd:double literal "INF",
// "-INF" or "NaN".
TermId decimal_literal(TermStore& store, double value);

// A term of a SPARQL result: the store's own term when it holds it (blank nodes in their
// exported form map back to the store's nodes), else a new term with blank nodes in
// QUERY_BLANK_SCOPE.
TermId intern_query_term(const rdf::RdfTerm& term, TermStore& store);

// An xsd:decimal literal whose lexical form holds no '.' becomes the one with ".0" appended;
// every other term is returned unchanged.
TermId normalize_decimal(TermId term, TermStore& store, TermId decimal_datatype);

// The number a text reads as: an optional sign, then digits with an optional '.' and
// fraction, or '.' and at least one digit, then an optional exponent; or inf, infinity or
// nan in any letter case with an optional sign. The nearest double; none for other texts.
std::optional<double> read_number(std::string_view text);

// An optional '+' or '-' and one or more ASCII digits within the signed 64-bit range.
std::optional<int64_t> parse_i64_lexical(std::string_view text);

// A double cut toward zero to a signed 64-bit integer, clamped to its range; NaN gives 0.
int64_t saturating_i64(double value);

}  // namespace shacl
