// XML Schema datatypes by IRI and their values: lexical validation, canonical
// and string forms, XPath casts and the comparison of values across types.
//
//   auto type = rdf::xsd::datatype_from_iri("http://www.w3.org/2001/XMLSchema#byte");
//   auto v = rdf::xsd::parse_value(*type, "-0128");         // Integer -128
//   rdf::xsd::canonical_form(*type, *v);                     // "-128"
//   rdf::xsd::cast(*type, *v, rdf::xsd::Datatype::Double);  // double -128
//   rdf::xsd::is_valid_lexical(*type, "128");                // false: out of range
//
// The library knows the XML Schema datatypes only; what an RDF literal of
// another datatype means is the caller's business.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib/xsd/datetime.h"
#include "lib/xsd/duration.h"
#include "lib/xsd/numeric.h"
#include "lib/xsd/order.h"

namespace rdf::xsd {

enum class Datatype : uint8_t {
  String,
  AnyUri,
  Boolean,
  Decimal,
  Integer,
  Float,
  Double,
  DateTime,
  Date,
  Time,
  Duration,
  DayTimeDuration,
  YearMonthDuration,
  // Types derived from xsd:integer by range.
  Long,
  Int,
  Short,
  Byte,
  NonNegativeInteger,
  PositiveInteger,
  NonPositiveInteger,
  NegativeInteger,
  UnsignedLong,
  UnsignedInt,
  UnsignedShort,
  UnsignedByte,
};

// The datatype of a full XML Schema IRI; none for any other IRI.
std::optional<Datatype> datatype_from_iri(std::string_view iri);
// The full IRI, such as "http://www.w3.org/2001/XMLSchema#integer".
std::string_view datatype_iri(Datatype type);

// xsd:integer or one of the twelve types derived from it.
bool is_integer_type(Datatype type);
// An integer type, xsd:decimal, xsd:float or xsd:double.
bool is_numeric_type(Datatype type);
// xsd:duration, xsd:dayTimeDuration or xsd:yearMonthDuration.
bool is_duration_type(Datatype type);
// The bounds of an integer type, checked on a value.
bool in_integer_range(Datatype type, const Integer& value);

// A value: the text of xsd:string and xsd:anyURI, xsd:boolean, the numeric
// types, the date and time types, and the durations.
using Value = std::variant<std::string, bool, Numeric, DateTime, Date, Time, Duration>;

// The value of a lexical form, which must lie exactly in the lexical space of
// the type (no surrounding spaces) and, for the integer types, in its range.
// xsd:string and xsd:anyURI accept every text.
std::optional<Value> parse_value(Datatype type, std::string_view lexical);
bool is_valid_lexical(Datatype type, std::string_view lexical);

// The canonical lexical form of a value of the type.
std::string canonical_form(Datatype type, const Value& value);
// The string value (XPath cast to xs:string): the canonical form, except that
// a float or double of magnitude 0.000001 to 1000000 is written in decimal
// notation ("1", "1.25", not "1.0E0", "1.25E0").
std::string string_value(Datatype type, const Value& value);

// XPath casting of a value of type `from` to type `to`; none when the cast is
// not allowed or the value does not fit the target. A string source is read
// with the target's lexical rules after whitespace collapsing.
std::optional<Value> cast(Datatype from, const Value& value, Datatype to);

// Compares two values: numbers with numbers (after promotion), strings and
// anyURIs by code point, booleans, dateTimes, dates, times, durations of any
// duration type, each by their own order; every other pair is incomparable.
PartialOrder compare_values(Datatype a_type, const Value& a, Datatype b_type, const Value& b);

}  // namespace rdf::xsd
