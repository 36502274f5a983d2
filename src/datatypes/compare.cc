// The comparison of literal values, kind pair by kind pair.
#include "src/datatypes/compare.h"

#include <cmath>

#include "lib/xsd/datetime.h"
#include "lib/xsd/duration.h"
#include "lib/xsd/floating.h"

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

// An integer against a decimal, in units; incomparable when the integer has
// no place in the 128-bit range of units.
PartialOrder integer_vs_decimal(__int128 integer, __int128 units) {
  __int128 scaled;
  if (__builtin_mul_overflow(integer, DECIMAL_UNIT, &scaled)) return std::nullopt;
  return order_of(scaled, units);
}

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
