// Reading the typed value of a literal term and checking lexical forms.
#include "src/datatypes/literal_value.h"

#include <array>
#include <utility>

#include "lib/xsd/decimal.h"
#include "lib/xsd/floating.h"
#include "lib/xsd/lexical.h"

namespace shacl {
namespace {

using rdf::xsd::Datatype;
using u128 = unsigned __int128;

// The vocabulary fields that name XML Schema datatypes.
constexpr std::array<std::pair<TermId Vocabulary::*, Datatype>, 23> XSD_FIELDS = {{
    {&Vocabulary::xsd_string, Datatype::String},
    {&Vocabulary::xsd_boolean, Datatype::Boolean},
    {&Vocabulary::xsd_integer, Datatype::Integer},
    {&Vocabulary::xsd_decimal, Datatype::Decimal},
    {&Vocabulary::xsd_float, Datatype::Float},
    {&Vocabulary::xsd_double, Datatype::Double},
    {&Vocabulary::xsd_date, Datatype::Date},
    {&Vocabulary::xsd_dateTime, Datatype::DateTime},
    {&Vocabulary::xsd_time, Datatype::Time},
    {&Vocabulary::xsd_duration, Datatype::Duration},
    {&Vocabulary::xsd_anyURI, Datatype::AnyUri},
    {&Vocabulary::xsd_long, Datatype::Long},
    {&Vocabulary::xsd_int, Datatype::Int},
    {&Vocabulary::xsd_short, Datatype::Short},
    {&Vocabulary::xsd_byte, Datatype::Byte},
    {&Vocabulary::xsd_nonNegativeInteger, Datatype::NonNegativeInteger},
    {&Vocabulary::xsd_positiveInteger, Datatype::PositiveInteger},
    {&Vocabulary::xsd_nonPositiveInteger, Datatype::NonPositiveInteger},
    {&Vocabulary::xsd_negativeInteger, Datatype::NegativeInteger},
    {&Vocabulary::xsd_unsignedLong, Datatype::UnsignedLong},
    {&Vocabulary::xsd_unsignedInt, Datatype::UnsignedInt},
    {&Vocabulary::xsd_unsignedShort, Datatype::UnsignedShort},
    {&Vocabulary::xsd_unsignedByte, Datatype::UnsignedByte},
}};

// The integer's value as a signed 128-bit integer, when it fits.
std::optional<__int128> read_i128(const IntegerLexical& lex) {
  // 2^127 has 39 decimal digits, so longer text can never fit. The overflow loop is skipped for
  // it.
  if (lex.digits.size() > 39) return std::nullopt;
  u128 u = 0;
  for (char c : lex.digits) {
    // Both steps are checked on the unsigned 128-bit accumulator, so a 39-digit text above its
    // range also gives none.
    if (__builtin_mul_overflow(u, 10, &u) || __builtin_add_overflow(u, c - '0', &u)) {
      return std::nullopt;
    }
  }
  constexpr u128 LIMIT = u128{1} << 127;  // the magnitude of the smallest value
  // A positive value must stay below 2^127. A negative one may equal it, because -2^127 is the
  // smallest signed value.
  if (lex.negative ? u > LIMIT : u >= LIMIT) return std::nullopt;
  // Negating in unsigned arithmetic and converting back wraps modulo 2^128. This gives the right
  // negative value, including -2^127.
  return static_cast<__int128>(lex.negative ? u128{0} - u : u);
}

std::optional<LiteralValue> integer_value(std::string_view lexical) {
  auto lex = parse_integer_lexical(lexical);
  if (!lex) return std::nullopt;
  // Values that fit become Integer. Others keep their digits, already stripped of leading zeros,
  // as a BigInteger, whose comparison orders by digit count first.
  if (auto v = read_i128(*lex)) return LiteralValue{LiteralValue::Integer{*v}};
  return LiteralValue{LiteralValue::BigInteger{lex->negative, lex->digits}};
}

std::optional<LiteralValue> decimal_value(std::string_view lexical) {
  auto parts = rdf::xsd::split_decimal_lexical(lexical);
  if (!parts) return std::nullopt;
  // Up to 18 fraction digits, and a value below 2^127 units (10^21 > 1.7 × 10^20):
  // anything longer is a BigDecimal without being read as a number.
  if (parts->fraction.size() <= 18 && parts->integer.size() <= 21) {
    auto d = rdf::xsd::Decimal::parse(lexical);
    auto units = d->unscaled().scaled_up(18 - d->scale()).to_i128();
    // A 21-digit integer part can still exceed the 128-bit range. In that case to_i128 gives none
    // and the value falls through to BigDecimal.
    if (units) return LiteralValue{LiteralValue::Decimal{*units}};
  }
  // Zero always fits, so the sign is the value's.
  return LiteralValue{LiteralValue::BigDecimal{parts->negative, parts->integer, parts->fraction}};
}

// Turns a parser's optional result into an optional LiteralValue, passing none through unchanged.
template <typename T>
std::optional<LiteralValue> wrap(std::optional<T> v) {
  if (!v) return std::nullopt;
  return LiteralValue{std::move(*v)};
}

}  // namespace

std::optional<IntegerLexical> parse_integer_lexical(std::string_view text) {
  // The sign is taken off first; text that is empty after it, or that holds a non-digit, is
  // rejected.
  bool negative = rdf::xsd::lexical::take_sign(text);
  if (text.empty() || rdf::xsd::lexical::digits_end(text, 0) != text.size()) return std::nullopt;
  size_t first = text.find_first_not_of('0');
  // An all-zero text is always positive "0", so "-0" and "0" produce identical lexicals.
  if (first == std::string_view::npos) return IntegerLexical{false, "0"};
  // "-007" gives negative with digits "7".
  return IntegerLexical{negative, text.substr(first)};
}

std::optional<double> parse_double_lexical(std::string_view text) {
  return rdf::xsd::parse_double(text);
}

// A linear scan of the member pointers; the first field equal to the datatype wins. Datatypes not
// listed, including dayTimeDuration and yearMonthDuration, give none.
std::optional<Datatype> xsd_datatype(const Vocabulary& vocab, TermId datatype) {
  for (const auto& [field, type] : XSD_FIELDS) {
    if (vocab.*field == datatype) return type;
  }
  return std::nullopt;
}

std::optional<LiteralValue> literal_value(const TermStore& store, const Vocabulary& vocab,
                                          TermId id) {
  const Term& term = term_record(store, id);
  // Non-literal terms have no value.
  if (!term.is_literal()) return std::nullopt;
  std::string_view lexical = string_text(store, term.lexical());
  // A language tag makes the literal text whatever its datatype term is.
  if (term.has_language()) return LiteralValue{LiteralValue::Text{lexical}};
  auto type = xsd_datatype(vocab, term.datatype);
  // Literals of non-XML-Schema datatypes have no value and so compare as incomparable.
  if (!type) return std::nullopt;
  switch (*type) {
    case Datatype::String:
    case Datatype::AnyUri:
      return LiteralValue{LiteralValue::Text{lexical}};
    case Datatype::Boolean:
      if (lexical == "true" || lexical == "1") return LiteralValue{LiteralValue::Boolean{true}};
      if (lexical == "false" || lexical == "0") return LiteralValue{LiteralValue::Boolean{false}};
      return std::nullopt;
    case Datatype::Decimal:
      return decimal_value(lexical);
    case Datatype::Float: {
      auto f = rdf::xsd::parse_float(lexical);
      if (!f) return std::nullopt;
      // Floats are widened to double so they order against doubles and every other number through
      // the same Double kind.
      return LiteralValue{LiteralValue::Double{static_cast<double>(*f)}};
    }
    case Datatype::Double: {
      auto d = parse_double_lexical(lexical);
      if (!d) return std::nullopt;
      return LiteralValue{LiteralValue::Double{*d}};
    }
    case Datatype::DateTime:
      return wrap(rdf::xsd::parse_date_time(lexical));
    case Datatype::Date:
      return wrap(rdf::xsd::parse_date(lexical));
    case Datatype::Time:
      return wrap(rdf::xsd::parse_time(lexical));
    case Datatype::Duration:
      return wrap(rdf::xsd::parse_duration(lexical));
    // Only integer types produce a value here; any other type not handled above gives none.
    default:
      if (rdf::xsd::is_integer_type(*type)) return integer_value(lexical);
      return std::nullopt;
  }
}

bool lexical_form_valid(const Vocabulary& vocab, TermId datatype, std::string_view lexical) {
  auto type = xsd_datatype(vocab, datatype);
  // A datatype outside the XML Schema table always counts as valid; only known XML Schema types
  // are checked.
  return !type || rdf::xsd::is_valid_lexical(*type, lexical);
}

}  // namespace shacl
