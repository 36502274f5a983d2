// The comparison of literal values, kind pair by kind pair.
#include "src/datatypes/compare.h"

#include <cmath>
#include <concepts>
#include <string>

#include "lib/xsd/datetime.h"
#include "lib/xsd/decimal.h"
#include "lib/xsd/duration.h"
#include "lib/xsd/floating.h"
#include "lib/xsd/integer.h"

namespace shacl {
namespace {

using LV = LiteralValue;
using rdf::xsd::order_of;
using rdf::xsd::order_of_floating;

PartialOrder reversed(PartialOrder o) {
  if (!o) return std::nullopt;
  return rdf::xsd::reverse(*o);
}

// A big integer's digits read as a double (infinite beyond the double range),
// with its sign.
double big_to_double(const LV::BigInteger& b) {
  double magnitude = rdf::xsd::parse_double(b.digits).value_or(HUGE_VAL);
  return b.negative ? -magnitude : magnitude;
}

// Units of 10^-18 as a double: common factors of ten are cancelled first, so
// that short decimals divide exactly representable numbers.
double decimal_to_double(const LV::Decimal& d) {
  __int128 count = d.units;
  __int128 divisor = DECIMAL_UNIT;
  while (count % 10 == 0 && divisor > 1) {
    count /= 10;
    divisor /= 10;
  }
  return static_cast<double>(count) / static_cast<double>(divisor);
}

// An integer or decimal written out exactly: its sign, its integer digits
// without leading zeros and its fraction digits without trailing zeros (zero is
// positive, with no digits at all). Used where the fixed-point forms fall short.
struct ExactDigits {
  bool negative = false;
  std::string integer;
  std::string fraction;
};

// The value units × 10^-scale.
ExactDigits exact_digits(__int128 units, size_t scale) {
  ExactDigits out;
  out.negative = units < 0;
  std::string digits = rdf::xsd::Integer::from_i128(units).abs().to_string();
  if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  out.integer = digits.substr(0, digits.size() - scale);
  out.fraction = digits.substr(digits.size() - scale);
  out.integer.erase(0, out.integer.find_first_not_of('0'));
  out.fraction.erase(out.fraction.find_last_not_of('0') + 1);
  return out;
}

ExactDigits exact(const LV::Integer& a) { return exact_digits(a.value, 0); }
ExactDigits exact(const LV::BigInteger& a) { return {a.negative, std::string(a.digits), ""}; }
ExactDigits exact(const LV::Decimal& a) { return exact_digits(a.units, 18); }
ExactDigits exact(const LV::BigDecimal& a) {
  return {a.negative, std::string(a.integer), std::string(a.fraction)};
}

// Sign, then the number of integer digits, then the digits themselves.
Order compare_exact(const ExactDigits& a, const ExactDigits& b) {
  if (a.negative != b.negative) return a.negative ? Order::Less : Order::Greater;
  Order magnitude = a.integer.size() != b.integer.size()
                        ? order_of(a.integer.size(), b.integer.size())
                        : order_of(a.integer.compare(b.integer) <=> 0);
  if (magnitude == Order::Equal) magnitude = order_of(a.fraction.compare(b.fraction) <=> 0);
  return a.negative ? rdf::xsd::reverse(magnitude) : magnitude;
}

// A big decimal's nearest double.
double big_decimal_to_double(const LV::BigDecimal& d) {
  std::string digits = std::string(d.integer).append(d.fraction);
  return rdf::xsd::Decimal::from_parts(rdf::xsd::Integer::from_digits(digits, d.negative),
                                       static_cast<uint32_t>(d.fraction.size()))
      .to_double();
}

// An integer against a decimal, in units when the integer has a place in the
// 128-bit range of units, else by their exact digits.
PartialOrder integer_vs_decimal(__int128 integer, __int128 units) {
  __int128 scaled;
  if (__builtin_mul_overflow(integer, DECIMAL_UNIT, &scaled)) {
    return compare_exact(exact_digits(integer, 0), exact_digits(units, 18));
  }
  return order_of(scaled, units);
}

template <typename T>
concept ExactNumber = std::same_as<T, LV::Integer> || std::same_as<T, LV::BigInteger> ||
                      std::same_as<T, LV::Decimal> || std::same_as<T, LV::BigDecimal>;

// One overload per pair of kinds; the lower triangle of the numeric pairs is
// the reverse of the upper one. Unlisted pairs are incomparable.
struct PairComparer {
  // Integer row.
  PartialOrder operator()(const LV::Integer& a, const LV::Integer& b) const {
    return order_of(a.value, b.value);
  }
  PartialOrder operator()(const LV::Integer&, const LV::BigInteger& b) const {
    return b.negative ? Order::Greater : Order::Less;
  }
  PartialOrder operator()(const LV::Integer& a, const LV::Decimal& b) const {
    return integer_vs_decimal(a.value, b.units);
  }
  PartialOrder operator()(const LV::Integer& a, const LV::Double& b) const {
    return order_of_floating(static_cast<double>(a.value), b.value);
  }

  // BigInteger row.
  PartialOrder operator()(const LV::BigInteger& a, const LV::Integer& b) const {
    return reversed((*this)(b, a));
  }
  PartialOrder operator()(const LV::BigInteger& a, const LV::BigInteger& b) const {
    if (a.negative != b.negative) return a.negative ? Order::Less : Order::Greater;
    Order magnitude = a.digits.size() != b.digits.size()
                          ? order_of(a.digits.size(), b.digits.size())
                          : order_of(a.digits.compare(b.digits) <=> 0);
    return a.negative ? rdf::xsd::reverse(magnitude) : magnitude;
  }
  PartialOrder operator()(const LV::BigInteger& a, const LV::Decimal&) const {
    return a.negative ? Order::Less : Order::Greater;
  }
  PartialOrder operator()(const LV::BigInteger& a, const LV::Double& b) const {
    return order_of_floating(big_to_double(a), b.value);
  }

  // Decimal row.
  PartialOrder operator()(const LV::Decimal& a, const LV::Integer& b) const {
    return reversed((*this)(b, a));
  }
  PartialOrder operator()(const LV::Decimal& a, const LV::BigInteger& b) const {
    return reversed((*this)(b, a));
  }
  PartialOrder operator()(const LV::Decimal& a, const LV::Decimal& b) const {
    return order_of(a.units, b.units);
  }
  PartialOrder operator()(const LV::Decimal& a, const LV::Double& b) const {
    return order_of_floating(decimal_to_double(a), b.value);
  }

  // Double row.
  PartialOrder operator()(const LV::Double& a, const LV::Integer& b) const {
    return reversed((*this)(b, a));
  }
  PartialOrder operator()(const LV::Double& a, const LV::BigInteger& b) const {
    return reversed((*this)(b, a));
  }
  PartialOrder operator()(const LV::Double& a, const LV::Decimal& b) const {
    return reversed((*this)(b, a));
  }
  PartialOrder operator()(const LV::Double& a, const LV::Double& b) const {
    return order_of_floating(a.value, b.value);
  }

  // A big decimal with any integer or decimal by their exact digits; with a
  // double as its nearest double.
  template <ExactNumber A, ExactNumber B>
    requires std::same_as<A, LV::BigDecimal> || std::same_as<B, LV::BigDecimal>
  PartialOrder operator()(const A& a, const B& b) const {
    return compare_exact(exact(a), exact(b));
  }
  PartialOrder operator()(const LV::BigDecimal& a, const LV::Double& b) const {
    return order_of_floating(big_decimal_to_double(a), b.value);
  }
  PartialOrder operator()(const LV::Double& a, const LV::BigDecimal& b) const {
    return reversed((*this)(b, a));
  }

  // Texts by their bytes (UTF-8 order is code point order), a proper prefix first.
  PartialOrder operator()(const LV::Text& a, const LV::Text& b) const {
    return order_of(a.text.compare(b.text) <=> 0);
  }
  PartialOrder operator()(const LV::Boolean& a, const LV::Boolean& b) const {
    return order_of(a.value, b.value);
  }
  PartialOrder operator()(const LV::DateTime& a, const LV::DateTime& b) const {
    return rdf::xsd::compare(a, b);
  }
  PartialOrder operator()(const LV::Date& a, const LV::Date& b) const {
    return rdf::xsd::compare(a, b);
  }
  PartialOrder operator()(const LV::Time& a, const LV::Time& b) const {
    return rdf::xsd::compare(a, b);
  }
  PartialOrder operator()(const LV::Duration& a, const LV::Duration& b) const {
    return rdf::xsd::compare(a, b);
  }

  template <typename A, typename B>
  PartialOrder operator()(const A&, const B&) const {
    return std::nullopt;
  }
};

}  // namespace

PartialOrder compare_literal_values(const LiteralValue& a, const LiteralValue& b) {
  return std::visit(PairComparer{}, a.value, b.value);
}

PartialOrder compare_literals(TermId a, TermId b, const TermStore& store, const Vocabulary& vocab) {
  auto va = literal_value(store, vocab, a);
  if (!va) return std::nullopt;
  auto vb = literal_value(store, vocab, b);
  if (!vb) return std::nullopt;
  return compare_literal_values(*va, *vb);
}

}  // namespace shacl
