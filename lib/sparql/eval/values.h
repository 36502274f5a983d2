// Values of RDF terms for expressions: the typed value of a literal, the
// effective boolean value, the '=' and '<' of SPARQL's operator mapping and the
// total order of ORDER BY.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/term/rdf_term.h"
#include "lib/term/vocab.h"
#include "lib/xsd/value.h"

namespace rdf::sparql {

// The XML Schema datatype of a literal (xsd:string for a simple literal); none
// for language-tagged literals and other datatypes.
std::optional<xsd::Datatype> literal_type(const Literal& l);

// A literal's datatype and value when the datatype is an XML Schema type and
// the lexical form is valid for it.
struct TypedValue {
  xsd::Datatype type;
  xsd::Value value;
};
std::optional<TypedValue> typed_value(const RdfTerm& t);

std::optional<xsd::Numeric> numeric_value(const RdfTerm& t);

// Literals made by the engine: integers and decimals in canonical form, floats
// and doubles in positional notation with the fewest digits ("6", "0.25").
RdfTerm numeric_term(const xsd::Numeric& n);
RdfTerm boolean_term(bool b);
RdfTerm integer_term(int64_t i);
RdfTerm typed_term(xsd::Datatype type, const xsd::Value& value);

// RDF term equality: language tags compare without regard to ASCII case.
bool same_term(const RdfTerm& a, const RdfTerm& b);

// A simple literal or one typed xsd:string.
bool is_plain_string(const RdfTerm& t);
// A string literal: plain, or with a language tag (with or without direction).
bool is_string_literal(const RdfTerm& t);

// The effective boolean value; none (an error) for terms without one.
std::optional<bool> effective_boolean(const RdfTerm& t);

// '=': true, false or none (a type error).
std::optional<bool> rdf_equal(const RdfTerm& a, const RdfTerm& b);

// '<' and friends: the order of two comparable values; none when they cannot
// be compared (a type error).
std::optional<xsd::Order> rdf_compare(const RdfTerm& a, const RdfTerm& b);

// The total order of ORDER BY: unbound < blank nodes < IRIs < literals < triple
// terms; literals of one comparable kind by value, the rest by datatype,
// language and lexical form. Negative, zero or positive.
int order_terms(const std::optional<RdfTerm>& a, const std::optional<RdfTerm>& b);

}  // namespace rdf::sparql
