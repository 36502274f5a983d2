// Decimal: an exact xsd:decimal value of any precision, unscaled × 10^-scale.
//
//   auto d = rdf::xsd::Decimal::parse("-0012.50");   // value -12.5
//   d->to_string();                                   // "-12.5" (canonical)
//   auto q = rdf::xsd::Decimal::divide(*d, rdf::xsd::Decimal(3));  // none for a zero divisor
//
// Values are kept normalised (no trailing zeros in the fraction), so equal
// values have equal representations. Addition, subtraction, multiplication and
// comparison are exact; division is exact when the quotient terminates within
// its precision (at least DIVISION_DIGITS significant digits) and otherwise
// rounded half to even at that precision.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/xsd/integer.h"

namespace rdf::xsd {

// The parts of an xsd:decimal lexical form: sign, integer digits without
// leading zeros, fraction digits without trailing zeros ("-007.250" gives
// negative, "7", "25"). None when the text is not in the lexical space. Costs
// one pass over the text, whatever its length.
struct DecimalLexical {
  bool negative;
  std::string_view integer;
  std::string_view fraction;
};
std::optional<DecimalLexical> split_decimal_lexical(std::string_view text);

class Decimal {
 public:
  // Significant digits a quotient carries when it does not terminate.
  static constexpr int64_t DIVISION_DIGITS = 24;

  Decimal() = default;
  explicit Decimal(Integer value) : unscaled_(std::move(value)) {}
  // unscaled × 10^-scale.
  static Decimal from_parts(Integer unscaled, uint32_t scale);

  // The xsd:decimal lexical space: an optional sign, then digits with an
  // optional '.' and fraction, at least one digit in all ("1.", ".5", "+0.0").
  // No exponent, no spaces.
  static std::optional<Decimal> parse(std::string_view text);
  // The shortest decimal that reads back as the same double or float (so 0.1
  // gives 0.1, not its binary expansion). None for NaN and infinities.
  static std::optional<Decimal> from_double(double value);
  static std::optional<Decimal> from_float(float value);

  const Integer& unscaled() const { return unscaled_; }
  uint32_t scale() const { return scale_; }
  int sign() const { return unscaled_.sign(); }
  bool is_zero() const { return unscaled_.is_zero(); }
  bool is_integer() const { return scale_ == 0; }

  // Canonical text (XML Schema 1.1): "-" for negative values, no leading zeros
  // before the point, no trailing zeros after it, and no point at all for an
  // integral value ("3", "-0.25", "0").
  std::string to_string() const;
  // The nearest double or float (ties to even); infinities beyond their range.
  double to_double() const;
  float to_float() const;

  // Rounded toward zero, toward -infinity, toward +infinity.
  Integer truncate() const;
  Integer floor() const;
  Integer ceil() const;
  // Nearest integer, halves rounded toward +infinity (2.5 → 3, -2.5 → -2).
  Integer round() const;
  // Nearest integer, halves rounded to the even neighbour (2.5 → 2, 3.5 → 4).
  Integer round_half_even() const;

  Decimal operator-() const { return from_parts(-unscaled_, scale_); }
  Decimal abs() const { return from_parts(unscaled_.abs(), scale_); }
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  // None when `b` is zero.
  static std::optional<Decimal> divide(const Decimal& a, const Decimal& b);

  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) = default;

 private:
  Integer unscaled_;
  uint32_t scale_ = 0;
};

}  // namespace rdf::xsd
