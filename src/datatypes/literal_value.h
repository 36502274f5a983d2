// LiteralValue: the typed value of a literal term, read from its lexical form
// and datatype, and the lexical checks of the datatypes the validator knows.
//
//   std::optional<LiteralValue> v = literal_value(store, vocab, id);
//   if (v && std::holds_alternative<LiteralValue::Integer>(v->value)) ...
//
// Values of texts, big integers and big decimals borrow their characters from the store,
// so a LiteralValue must not outlive the store it was read from.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "lib/xsd/datetime.h"
#include "lib/xsd/duration.h"
#include "lib/xsd/order.h"
#include "lib/xsd/value.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"

namespace shacl {

using rdf::xsd::Order;
using rdf::xsd::PartialOrder;

struct LiteralValue {
  // A signed 128-bit integer.
  struct Integer {
    __int128 value;
  };
  // An integer outside the signed 128-bit range: its sign and its decimal
  // digits without leading zeros.
  struct BigInteger {
    bool negative;
    std::string_view digits;
  };
  // A count of units of 10^-18 (an xsd:decimal of up to 18 fraction digits).
  struct Decimal {
    __int128 units;
  };
  // An xsd:decimal that no count of units holds (more than 18 fraction digits,
  // or beyond the 128-bit range of units), so never zero: its sign and digits.
  struct BigDecimal {
    bool negative;
    std::string_view integer;   // without leading zeros, empty for none
    std::string_view fraction;  // without trailing zeros, empty for none
  };
  // xsd:double, and xsd:float rounded to single precision.
  struct Double {
    double value;
  };
  // The lexical form of xsd:string, xsd:anyURI and language-tagged literals.
  struct Text {
    std::string_view text;
  };
  struct Boolean {
    bool value;
  };
  using DateTime = rdf::xsd::DateTime;
  using Date = rdf::xsd::Date;
  using Time = rdf::xsd::Time;
  using Duration = rdf::xsd::Duration;

  std::variant<Integer, BigInteger, Decimal, BigDecimal, Double, Text, Boolean, DateTime, Date,
               Time, Duration>
      value;
};

// The units of 10^-18 in one: a decimal's denominator.
inline constexpr __int128 DECIMAL_UNIT = 1000000000000000000;

// An integer literal's sign and digits (leading zeros dropped; "0" for zero).
struct IntegerLexical {
  bool negative;
  std::string_view digits;
};

// An optional '+' or '-', then one or more ASCII digits and nothing else.
// Zero in any spelling (0, -0, +000) is "0" and not negative.
std::optional<IntegerLexical> parse_integer_lexical(std::string_view text);

// Exactly the xsd:double lexical space of XML Schema 1.1 (INF, +INF, -INF, NaN
// and decimal numerals with an optional exponent), read to the nearest double;
// magnitudes beyond the double range become infinities.
std::optional<double> parse_double_lexical(std::string_view text);

// The XML Schema datatype a vocabulary term names; none for any other term.
std::optional<rdf::xsd::Datatype> xsd_datatype(const Vocabulary& vocab, TermId datatype);

// The value of a literal; none for IRIs, blank nodes, triple terms, literals of
// other datatypes and lexical forms that are not valid for their datatype.
// The ranges of the derived integer types are not checked here; an xsd:decimal
// that does not fit the 10^-18 units of Decimal is a BigDecimal; an xsd:float is
// the nearest single-precision value, held as a double.
std::optional<LiteralValue> literal_value(const TermStore& store, const Vocabulary& vocab,
                                          TermId id);

// Whether a lexical form is valid for a datatype, by the rules of sh:datatype:
// xsd:string, rdf:langString, xsd:anyURI and datatypes other than the XML Schema
// ones listed in the vocabulary accept every form; xsd:boolean, the integer
// types (with their ranges), xsd:decimal (any precision), xsd:float, xsd:double
// and the date, time and duration types accept their lexical spaces.
bool lexical_form_valid(const Vocabulary& vocab, TermId datatype, std::string_view lexical);

}  // namespace shacl
