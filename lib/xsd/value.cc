// Datatype table, lexical validation, canonical forms, casts and comparison of
// XML Schema values.
#include "lib/xsd/value.h"

#include <array>

#include "lib/term/vocab.h"
#include "lib/xsd/floating.h"
#include "lib/xsd/lexical.h"

// GCC 12 reports the unused bytes of a variant holding a float or double as
// "maybe uninitialized" when the variant is moved; they are never read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace rdf::xsd {
namespace {

// Pairs a datatype with its full IRI; the table below is indexed by the Datatype's numeric value,
// so each entry must sit at its enum position.
struct TypeInfo {
  Datatype type;
  std::string_view iri;
};

// The 25 entries follow the enum's order exactly; inserting or reordering one without the enum
// breaks datatype_iri, which indexes this array directly.
constexpr std::array<TypeInfo, 25> TYPES = {{
    {Datatype::String, XSD_STRING},
    {Datatype::AnyUri, XSD_ANY_URI},
    {Datatype::Boolean, XSD_BOOLEAN},
    {Datatype::Decimal, XSD_DECIMAL},
    {Datatype::Integer, XSD_INTEGER},
    {Datatype::Float, XSD_FLOAT},
    {Datatype::Double, XSD_DOUBLE},
    {Datatype::DateTime, XSD_DATE_TIME},
    {Datatype::Date, XSD_DATE},
    {Datatype::Time, XSD_TIME},
    {Datatype::Duration, XSD_DURATION},
    {Datatype::DayTimeDuration, XSD_DAY_TIME_DURATION},
    {Datatype::YearMonthDuration, XSD_YEAR_MONTH_DURATION},
    {Datatype::Long, XSD_LONG},
    {Datatype::Int, XSD_INT},
    {Datatype::Short, XSD_SHORT},
    {Datatype::Byte, XSD_BYTE},
    {Datatype::NonNegativeInteger, XSD_NON_NEGATIVE_INTEGER},
    {Datatype::PositiveInteger, XSD_POSITIVE_INTEGER},
    {Datatype::NonPositiveInteger, XSD_NON_POSITIVE_INTEGER},
    {Datatype::NegativeInteger, XSD_NEGATIVE_INTEGER},
    {Datatype::UnsignedLong, XSD_UNSIGNED_LONG},
    {Datatype::UnsignedInt, XSD_UNSIGNED_INT},
    {Datatype::UnsignedShort, XSD_UNSIGNED_SHORT},
    {Datatype::UnsignedByte, XSD_UNSIGNED_BYTE},
}};

// Only the four XML whitespace characters count; other control or Unicode spaces are kept as
// ordinary characters.
bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// XML Schema's "collapse": runs of spaces become one space, none at the ends.
std::string collapse_whitespace(std::string_view text) {
  // Spaces are held back as a pending flag and written only before the next visible character. For
  // example, " a  b " gives "a b": the leading space is dropped because nothing has been written
  // yet, and the trailing one is never flushed.
  std::string out;
  bool pending_space = false;
  for (char c : text) {
    if (is_xml_space(c)) {
      // Setting the flag only once output exists is what drops leading whitespace.
      pending_space = !out.empty();
    } else {
      if (pending_space) out += ' ';
      pending_space = false;
      out += c;
    }
  }
  return out;
}

// Exact matches only, with no trimming; callers such as cast collapse whitespace first.
std::optional<Value> parse_boolean(std::string_view text) {
  if (text == "true" || text == "1") return Value(true);
  if (text == "false" || text == "0") return Value(false);
  return std::nullopt;
}

// A numeric value converted to a numeric type, or none when it does not fit.
std::optional<Value> numeric_to(const Numeric& n, Datatype to) {
  // Float and Double always produce a value. Decimal and the integer types can fail, so those
  // branches return none.
  switch (to) {
    case Datatype::Float:
      return Value(Numeric(to_float(n)));
    case Datatype::Double:
      return Value(Numeric(to_double(n)));
    case Datatype::Decimal: {
      auto d = to_decimal(n);
      if (!d) return std::nullopt;
      return Value(Numeric(std::move(*d)));
    }
    // Every remaining target is an integer type. The value must convert and also lie in that
    // type's bounds, so 300 cast to Byte gives none.
    default: {
      auto i = to_integer(n);
      if (!i || !in_integer_range(to, *i)) return std::nullopt;
      return Value(Numeric(std::move(*i)));
    }
  }
}

// Null unless the value holds the Duration alternative, which all three duration types share.
const Duration* duration_of(const Value& v) { return std::get_if<Duration>(&v); }

// An integer lexical form within the range of its type, without reading a
// long digit text into a number.
bool integer_lexical_valid(Datatype type, std::string_view text) {
  // The sign is stripped first so the digit check sees only digits. A lone sign leaves empty text,
  // which is rejected.
  bool negative = lexical::take_sign(text);
  if (text.empty() || lexical::digits_end(text, 0) != text.size()) return false;
  // Leading zeros are dropped so the length test measures magnitude. "-0128" for Byte becomes
  // "128", which is negative, so it gives -128 and is in range.
  size_t first = text.find_first_not_of('0');
  text = first == std::string_view::npos ? std::string_view() : text.substr(first);
  // Every bounded range lies within ±10^40; beyond it only the sign matters.
  if (text.size() > 40) {
    Integer beyond = Integer::pow10(40);
    return in_integer_range(type, negative ? -beyond : beyond);
  }
  // An all-zero text leaves nothing after stripping and takes the Integer() default instead of
  // being read as digits.
  return in_integer_range(type, text.empty() ? Integer() : Integer::from_digits(text, negative));
}

}  // namespace

// The prefix test rejects non-XML-Schema IRIs without scanning the table. Otherwise a linear scan
// compares full IRIs.
std::optional<Datatype> datatype_from_iri(std::string_view iri) {
  if (!iri.starts_with(XSD_NS)) return std::nullopt;
  for (const TypeInfo& info : TYPES) {
    if (info.iri == iri) return info.type;
  }
  return std::nullopt;
}

// Relies on TYPES matching the enum order; no bounds check is made.
std::string_view datatype_iri(Datatype type) { return TYPES[static_cast<size_t>(type)].iri; }

// Relies on every type from Long onward in the enum being derived from xsd:integer.
bool is_integer_type(Datatype type) { return type == Datatype::Integer || type >= Datatype::Long; }

bool is_numeric_type(Datatype type) {
  return is_integer_type(type) || type == Datatype::Decimal || type == Datatype::Float ||
         type == Datatype::Double;
}

bool is_duration_type(Datatype type) {
  return type == Datatype::Duration || type == Datatype::DayTimeDuration ||
         type == Datatype::YearMonthDuration;
}

// Every bound except UnsignedLong's fits int64_t, so the `within` helper compares against Integer
// values built from those bounds.
bool in_integer_range(Datatype type, const Integer& v) {
  auto within = [&v](int64_t lo, int64_t hi) { return v >= Integer(lo) && v <= Integer(hi); };
  switch (type) {
    case Datatype::Long:
      return within(INT64_MIN, INT64_MAX);
    case Datatype::Int:
      return within(INT32_MIN, INT32_MAX);
    case Datatype::Short:
      return within(INT16_MIN, INT16_MAX);
    case Datatype::Byte:
      return within(INT8_MIN, INT8_MAX);
    case Datatype::NonNegativeInteger:
      return v.sign() >= 0;
    case Datatype::PositiveInteger:
      return v.sign() > 0;
    case Datatype::NonPositiveInteger:
      return v.sign() <= 0;
    case Datatype::NegativeInteger:
      return v.sign() < 0;
    // UINT64_MAX does not fit int64_t, so its bound is built with from_u64.
    case Datatype::UnsignedLong:
      return v.sign() >= 0 && v <= Integer::from_u64(UINT64_MAX);
    case Datatype::UnsignedInt:
      return within(0, UINT32_MAX);
    case Datatype::UnsignedShort:
      return within(0, UINT16_MAX);
    case Datatype::UnsignedByte:
      return within(0, UINT8_MAX);
    // xsd:integer itself is unbounded. Non-integer types also pass, since the check only applies
    // to integer types.
    default:
      return true;
  }
}

// Each branch parses with its own type's parser. Failure is none, and the input is not trimmed.
std::optional<Value> parse_value(Datatype type, std::string_view lexical) {
  switch (type) {
    case Datatype::String:
    case Datatype::AnyUri:
      return Value(std::string(lexical));
    case Datatype::Boolean:
      return parse_boolean(lexical);
    case Datatype::Decimal: {
      auto d = Decimal::parse(lexical);
      if (!d) return std::nullopt;
      return Value(Numeric(std::move(*d)));
    }
    case Datatype::Float: {
      auto f = parse_float(lexical);
      if (!f) return std::nullopt;
      return Value(Numeric(*f));
    }
    case Datatype::Double: {
      auto d = parse_double(lexical);
      if (!d) return std::nullopt;
      return Value(Numeric(*d));
    }
    case Datatype::DateTime: {
      auto v = parse_date_time(lexical);
      if (!v) return std::nullopt;
      return Value(std::move(*v));
    }
    case Datatype::Date: {
      auto v = parse_date(lexical);
      if (!v) return std::nullopt;
      return Value(*v);
    }
    case Datatype::Time: {
      auto v = parse_time(lexical);
      if (!v) return std::nullopt;
      return Value(std::move(*v));
    }
    // All three duration types yield the same Duration alternative. The Datatype must therefore
    // travel with the value, because canonical_form uses it to pick the form.
    case Datatype::Duration:
    case Datatype::DayTimeDuration:
    case Datatype::YearMonthDuration: {
      auto v = type == Datatype::Duration          ? parse_duration(lexical)
               : type == Datatype::DayTimeDuration ? parse_day_time_duration(lexical)
                                                   : parse_year_month_duration(lexical);
      if (!v) return std::nullopt;
      return Value(std::move(*v));
    }
    // Only the integer types reach here. They parse to an arbitrary-precision Integer, which is
    // then checked against the type's bounds.
    default: {
      auto i = Integer::parse(lexical);
      if (!i || !in_integer_range(type, *i)) return std::nullopt;
      return Value(Numeric(std::move(*i)));
    }
  }
}

// Decimal and integer types are checked without building a value. For integers this avoids turning
// a long digit string into a number; every other type is validated by a full parse.
bool is_valid_lexical(Datatype type, std::string_view lexical) {
  switch (type) {
    case Datatype::String:
    case Datatype::AnyUri:
      return true;
    case Datatype::Decimal:
      return split_decimal_lexical(lexical).has_value();
    default:
      if (is_integer_type(type)) return integer_lexical_valid(type, lexical);
      return parse_value(type, lexical).has_value();
  }
}

// The result depends on both the type and the value. Numeric values visit their inner alternative:
// float and double have their own canonical writers, and every other numeric kind uses to_string.
std::string canonical_form(Datatype type, const Value& value) {
  return std::visit(
      [type](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, Numeric>) {
          return std::visit(
              [](const auto& n) -> std::string {
                using N = std::decay_t<decltype(n)>;
                if constexpr (std::is_same_v<N, float>) {
                  return float_canonical(n);
                } else if constexpr (std::is_same_v<N, double>) {
                  return double_canonical(n);
                } else {
                  return n.to_string();
                }
              },
              v);
        } else if constexpr (std::is_same_v<T, Duration>) {
          // Since the duration types share one alternative, the type decides whether only the
          // day-time or only the year-month part is written.
          if (type == Datatype::DayTimeDuration) return day_time_string(v);
          if (type == Datatype::YearMonthDuration) return year_month_string(v);
          return to_string(v);
        } else {
          return to_string(v);
        }
      },
      value);
}

// Only float and double differ from the canonical form. Every other value falls through to
// canonical_form.
std::string string_value(Datatype type, const Value& value) {
  if (const Numeric* n = std::get_if<Numeric>(&value)) {
    if (const double* d = std::get_if<double>(n)) return double_string(*d);
    if (const float* f = std::get_if<float>(n)) return float_string(*f);
  }
  return canonical_form(type, value);
}

// When `from` is String or AnyUri, the value must hold the string alternative, or std::get throws.
std::optional<Value> cast(Datatype from, const Value& value, Datatype to) {
  if (from == Datatype::String || from == Datatype::AnyUri) {
    const std::string& text = std::get<std::string>(value);
    // String to string returns the text untouched. Every other target, AnyUri included, is parsed
    // after collapsing, so " 12 " cast to Integer reads "12", while "1 2" stays "1 2" and fails.
    if (to == Datatype::String) return value;
    return parse_value(to, collapse_whitespace(text));
  }
  // Every non-string type can become a string, but none can become an anyURI.
  if (to == Datatype::String) return Value(string_value(from, value));
  if (to == Datatype::AnyUri) return std::nullopt;

  if (const bool* b = std::get_if<bool>(&value)) {
    if (to == Datatype::Boolean) return value;
    if (!is_numeric_type(to)) return std::nullopt;
    // true and false become the integer 1 and 0, then follow the numeric route; true cast to
    // Double gives 1.
    return numeric_to(Numeric(Integer(*b ? 1 : 0)), to);
  }
  if (const Numeric* n = std::get_if<Numeric>(&value)) {
    if (to == Datatype::Boolean) return Value(is_true(*n));
    if (!is_numeric_type(to)) return std::nullopt;
    return numeric_to(*n, to);
  }
  if (const DateTime* dt = std::get_if<DateTime>(&value)) {
    if (to == Datatype::DateTime) return value;
    if (to == Datatype::Date) return Value(date_of(*dt));
    if (to == Datatype::Time) return Value(time_of(*dt));
    return std::nullopt;
  }
  if (const Date* d = std::get_if<Date>(&value)) {
    if (to == Datatype::Date) return value;
    if (to == Datatype::DateTime) return Value(date_time_of(*d));
    return std::nullopt;
  }
  if (std::holds_alternative<Time>(value)) {
    if (to == Datatype::Time) return value;
    return std::nullopt;
  }
  // Months and seconds are kept or zeroed by target: P1Y2M3D becomes P3D as a dayTimeDuration and
  // P1Y2M as a yearMonthDuration.
  if (const Duration* d = duration_of(value)) {
    // A source type's missing part is zero, so only the target drops a part.
    if (to == Datatype::Duration) return value;
    if (to == Datatype::DayTimeDuration) return Value(Duration{Integer(), d->seconds});
    if (to == Datatype::YearMonthDuration) return Value(Duration{d->months, Decimal()});
  }
  return std::nullopt;
}

// Values of different alternatives are incomparable at once. After that check, std::get<T>(b)
// cannot fail.
PartialOrder compare_values(Datatype a_type, const Value& a, Datatype b_type, const Value& b) {
  if (a.index() != b.index()) return std::nullopt;
  return std::visit(
      [&](const auto& x) -> PartialOrder {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, std::string>) {
          // std::string::compare orders by characters and puts a proper prefix first.
          return order_of(x.compare(y) <=> 0);
        } else if constexpr (std::is_same_v<T, bool>) {
          return order_of(x, y);
        } else {
          // Dates, times and dateTimes are each their own alternative, so
          // only like with like gets here.
          return compare(x, y);
        }
      },
      a);
}

}  // namespace rdf::xsd
