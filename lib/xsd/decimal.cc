// Decimal arithmetic on scaled arbitrary-precision integers.
#include "lib/xsd/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "lib/xsd/floating.h"
#include "lib/xsd/lexical.h"

namespace rdf::xsd {
namespace {

// Aligns two decimals to the larger scale.
std::pair<Integer, Integer> aligned(const Decimal& a, const Decimal& b, uint32_t& scale) {
  // The common scale is the larger of the two, and each unscaled integer is multiplied up by the
  // difference, so 1.5 (15, scale 1) and 2.25 (225, scale 2) become 150 and 225 at scale 2, ready
  // for exact integer arithmetic.
  scale = std::max(a.scale(), b.scale());
  return {a.unscaled().scaled_up(scale - a.scale()), b.unscaled().scaled_up(scale - b.scale())};
}

// Digits and exponent of to_chars' shortest scientific form, as a decimal.
std::optional<Decimal> from_scientific(std::string_view text) {
  // The sign is stripped first so that only unsigned digits remain; for "1.25e-03" the digits are
  // "125" and the exponent is -3, so the power is -3 - 2 = -5, giving 125 × 10^-5 = 0.00125.
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = text.substr(e + 1);
  if (!exp_text.empty() && exp_text[0] == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  // value = digits × 10^(exponent - (len - 1))
  int64_t power = exponent - static_cast<int64_t>(digits.size() - 1);
  Integer unscaled = Integer::from_digits(digits, negative);
  // A non-negative power means an integral value, built by scaling the digits up: "1.5e+03" has
  // power 3 - 1 = 2 and gives 1500.
  if (power >= 0) return Decimal(unscaled.scaled_up(static_cast<uint32_t>(power)));
  return Decimal::from_parts(std::move(unscaled), static_cast<uint32_t>(-power));
}

template <typename F>
std::optional<Decimal> from_floating(F value) {
  // Zero is answered directly, and both +0.0 and -0.0 become the default zero decimal.
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0) return Decimal();
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return from_scientific(std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

}  // namespace

// Normalises by removing trailing decimal zeros while the scale is positive, so that equal values
// share one representation: (1200, scale 3) becomes (12, scale 1), which is 1.2, while (1200,
// scale 0) stays 1200. Zero always leaves with scale 0.
Decimal Decimal::from_parts(Integer unscaled, uint32_t scale) {
  Decimal d;
  if (unscaled.is_zero()) return d;
  if (auto small = unscaled.to_int64()) {
    int64_t v = *small;
    while (scale > 0 && v % 10 == 0) {
      v /= 10;
      --scale;
    }
    d.unscaled_ = Integer(v);
  } else {
    // Past int64 range, the same stripping is done by repeated division by 10, stopping at the
    // first non-zero remainder.
    while (scale > 0) {
      auto [q, r] = *Integer::div_rem(unscaled, Integer(10));
      if (!r.is_zero()) break;
      unscaled = std::move(q);
      --scale;
    }
    d.unscaled_ = std::move(unscaled);
  }
  d.scale_ = scale;
  return d;
}

std::optional<DecimalLexical> split_decimal_lexical(std::string_view text) {
  bool negative = lexical::take_sign(text);
  size_t i = lexical::digits_end(text, 0);
  std::string_view int_part = text.substr(0, i);
  std::string_view frac_part;
  if (i < text.size() && text[i] == '.') {
    size_t frac_begin = ++i;
    i = lexical::digits_end(text, i);
    frac_part = text.substr(frac_begin, i - frac_begin);
  }
  // Rejects leftover characters and texts with no digit at all, such as "", "-" or ".".
  if (i != text.size() || int_part.size() + frac_part.size() == 0) return std::nullopt;
  // Leading integer zeros and trailing fraction zeros are dropped; a part made only of zeros
  // becomes empty, so "00.000" yields two empty parts.
  size_t first = int_part.find_first_not_of('0');
  int_part = first == std::string_view::npos ? std::string_view() : int_part.substr(first);
  size_t last = frac_part.find_last_not_of('0');
  frac_part = last == std::string_view::npos ? std::string_view() : frac_part.substr(0, last + 1);
  return DecimalLexical{negative, int_part, frac_part};
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
  auto parts = split_decimal_lexical(text);
  if (!parts) return std::nullopt;
  auto [negative, int_part, frac_part] = *parts;
  Decimal d;
  // The fraction has no trailing zeros at this point, so its length is already the normalised
  // scale.
  d.scale_ = static_cast<uint32_t>(frac_part.size());
  // Eighteen decimal digits always fit in int64, which avoids the arbitrary-precision path for
  // ordinary numerals.
  if (int_part.size() + frac_part.size() <= 18) {
    int64_t v = 0;
    for (char c : int_part) v = v * 10 + (c - '0');
    for (char c : frac_part) v = v * 10 + (c - '0');
    d.unscaled_ = Integer(negative ? -v : v);
    return d;
  }
  if (frac_part.empty()) {
    d.unscaled_ = Integer::from_digits(int_part, negative);
    return d;
  }
  // The value is the integer and fraction digits read as one integer at the fraction's scale:
  // "12.5" gives 125 at scale 1.
  std::string digits;
  digits.reserve(int_part.size() + frac_part.size());
  digits.append(int_part);
  digits.append(frac_part);
  d.unscaled_ = Integer::from_digits(digits, negative);
  return d;
}

std::optional<Decimal> Decimal::from_double(double value) { return from_floating(value); }
std::optional<Decimal> Decimal::from_float(float value) { return from_floating(value); }

std::string Decimal::to_string() const {
  std::string digits = unscaled_.abs().to_string();
  std::string out;
  if (sign() < 0) out += '-';
  if (scale_ == 0) return out + digits;
  // When there are no more digits than the scale, zeros are padded after "0.": unscaled 25 at
  // scale 3 gives "0.025".
  if (digits.size() <= scale_) {
    out += "0.";
    out.append(scale_ - digits.size(), '0');
    out += digits;
  } else {
    // Otherwise the point goes scale digits from the right: 125 at scale 1 gives "12.5".
    size_t point = digits.size() - scale_;
    out.append(digits, 0, point);
    out += '.';
    out.append(digits, point, std::string::npos);
  }
  return out;
}

double Decimal::to_double() const {
  if (auto small = unscaled_.to_int64()) {
    // Both operands exact, so the one IEEE division rounds correctly.
    constexpr int64_t EXACT = int64_t{1} << 53;
    constexpr double POW10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Integers below 2^53 in magnitude and powers of ten up to 10^22 are exact doubles, so a
    // single division gives the correctly rounded result.
    if (*small > -EXACT && *small < EXACT && scale_ <= 22) {
      return static_cast<double>(*small) / POW10[scale_];
    }
  }
  // Otherwise the value is written as "<unscaled>e-<scale>" and left to parse_double to round to
  // the nearest double.
  std::string text = unscaled_.to_string();
  text += "e-";
  text += std::to_string(scale_);
  return *parse_double(text);
}

float Decimal::to_float() const {
  std::string text = unscaled_.to_string();
  text += "e-";
  text += std::to_string(scale_);
  return *parse_float(text);
}

Integer Decimal::truncate() const {
  if (scale_ == 0) return unscaled_;
  return Integer::div_rem(unscaled_, Integer::pow10(scale_))->first;
}

Integer Decimal::floor() const {
  Integer t = truncate();
  // Because values are normalised, a non-zero scale means a non-zero fraction, so a negative
  // non-integer sits one below its truncation.
  if (scale_ != 0 && sign() < 0) t -= Integer(1);
  return t;
}

Integer Decimal::ceil() const {
  Integer t = truncate();
  if (scale_ != 0 && sign() > 0) t += Integer(1);
  return t;
}

// Adds one half, then floors: 2.5 becomes 3.0 and floors to 3, while -2.5 becomes -2.0 and floors
// to -2.
Integer Decimal::round() const { return (*this + from_parts(Integer(5), 1)).floor(); }

Integer Decimal::round_half_even() const {
  if (scale_ == 0) return unscaled_;
  Integer f = floor();
  Decimal rest = *this - Decimal(f);  // in (0, 1)
  auto c = rest <=> from_parts(Integer(5), 1);
  // Rounding goes up above one half; on an exact half it goes up only when the floor is odd. For
  // -2.5 the floor is -3 (odd), so the result is -2; for 3.5 the floor is 3, so the result is 4.
  bool up = c > 0 || (c == 0 && Integer::div_rem(f, Integer(2))->second != Integer(0));
  return up ? f + Integer(1) : f;
}

// Adds the aligned integers and renormalises: 1.25 + 0.75 is 200 at scale 2, which becomes 2.
Decimal operator+(const Decimal& a, const Decimal& b) {
  uint32_t scale;
  auto [x, y] = aligned(a, b, scale);
  return Decimal::from_parts(x + y, scale);
}

Decimal operator-(const Decimal& a, const Decimal& b) {
  uint32_t scale;
  auto [x, y] = aligned(a, b, scale);
  return Decimal::from_parts(x - y, scale);
}

// Scales add under multiplication: 1.5 × 0.2 is 15 × 2 = 30 at scale 2, which normalises to 0.3.
Decimal operator*(const Decimal& a, const Decimal& b) {
  return Decimal::from_parts(a.unscaled_ * b.unscaled_, a.scale_ + b.scale_);
}

std::optional<Decimal> Decimal::divide(const Decimal& a, const Decimal& b) {
  if (b.is_zero()) return std::nullopt;
  if (a.is_zero()) return Decimal();
  // Decimal exponent of the quotient, within one: digits left of the point.
  int64_t exponent = (int64_t{a.unscaled_.digit_count()} - a.scale_) -
                     (int64_t{b.unscaled_.digit_count()} - b.scale_);
  // The scale gives the quotient DIVISION_DIGITS digits past its own magnitude and never falls
  // below either operand's scale. For 1 / 1000 the exponent is 1 - 4 = -3, so the scale is 27; for
  // 1 / 3 it is 24, giving 24 threes.
  int64_t scale = std::max<int64_t>({a.scale_, b.scale_, DIVISION_DIGITS - exponent, 0});
  // a / b × 10^scale = a.unscaled × 10^(scale - a.scale + b.scale) / b.unscaled
  Integer numerator = a.unscaled_.scaled_up(static_cast<uint32_t>(scale - a.scale_ + b.scale_));
  auto [q, r] = *Integer::div_rem(numerator, b.unscaled_);
  if (!r.is_zero()) {
    // Rounds half to even by comparing twice the remainder with the divisor. A step moves the
    // quotient away from zero, in the direction of the quotient's sign.
    auto twice = (r.abs() + r.abs()) <=> b.unscaled_.abs();
    bool odd = Integer::div_rem(q, Integer(2))->second != Integer(0);
    if (twice > 0 || (twice == 0 && odd)) {
      q += Integer(numerator.sign() * b.unscaled_.sign());
    }
  }
  return from_parts(std::move(q), static_cast<uint32_t>(scale));
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  int sa = a.sign();
  int sb = b.sign();
  // Differing signs, or both zero, settle the order without alignment.
  if (sa != sb || sa == 0) return sa <=> sb;
  if (a.scale_ == b.scale_) return a.unscaled_ <=> b.unscaled_;
  uint32_t scale;
  auto [x, y] = aligned(a, b, scale);
  return x <=> y;
}

}  // namespace rdf::xsd
