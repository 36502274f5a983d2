// Integer: an arbitrary-precision signed integer, the value of xsd:integer and
// the unscaled part of xsd:decimal.
//
//   auto a = rdf::xsd::Integer::parse("-170141183460469231731687303715884105729");
//   rdf::xsd::Integer b = *a * rdf::xsd::Integer(3) + 1;
//   std::string text = b.to_string();          // canonical: no '+', no leading zeros
//   auto qr = rdf::xsd::Integer::div_rem(b, 7);  // none when dividing by zero
//
// Values that fit in 64 bits are held inline and computed without allocation;
// larger ones keep their magnitude in 32-bit limbs.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace rdf::xsd {

class Integer {
 public:
  Integer() = default;
  template <std::integral T>
  requires(!std::same_as<T, bool>) Integer(T v) {
    if constexpr (std::is_signed_v<T> || sizeof(T) < sizeof(int64_t)) {
      small_ = static_cast<int64_t>(v);
    } else {
      *this = from_u64(static_cast<uint64_t>(v));
    }
  }
  static Integer from_u64(uint64_t v);
  static Integer from_i128(__int128 v);

  // The xsd:integer lexical space: an optional '+' or '-' and one or more ASCII
  // digits, nothing else. Leading zeros are allowed.
  static std::optional<Integer> parse(std::string_view text);
  // A non-empty run of ASCII digits the caller has already checked.
  static Integer from_digits(std::string_view digits, bool negative);
  // 10^exponent.
  static Integer pow10(uint32_t exponent);

  int sign() const;
  bool is_zero() const { return mag_.empty() && small_ == 0; }
  bool is_negative() const { return sign() < 0; }
  std::optional<int64_t> to_int64() const;
  std::optional<__int128> to_i128() const;
  // The nearest double (ties to even); infinities beyond the double range.
  double to_double() const;
  float to_float() const;

  // Canonical text: '-' for negative values, no leading zeros, "0" for zero.
  std::string to_string() const;
  void append_to(std::string& out) const;
  // Number of decimal digits of the magnitude (1 for zero).
  uint32_t digit_count() const;

  Integer operator-() const;
  Integer abs() const;
  friend Integer operator+(const Integer& a, const Integer& b);
  friend Integer operator-(const Integer& a, const Integer& b);
  friend Integer operator*(const Integer& a, const Integer& b);
  Integer& operator+=(const Integer& b) { return *this = *this + b; }
  Integer& operator-=(const Integer& b) { return *this = *this - b; }
  Integer& operator*=(const Integer& b) { return *this = *this * b; }
  // this × 10^n.
  Integer scaled_up(uint32_t n) const;

  // Truncating division: the quotient rounded toward zero and the remainder
  // with the sign of the dividend. None when `b` is zero.
  static std::optional<std::pair<Integer, Integer>> div_rem(const Integer& a, const Integer& b);
  // Floor division by a positive divisor: quotient rounded toward -infinity and
  // remainder in [0, d).
  std::pair<Integer, int64_t> floor_div(int64_t d) const;

  friend std::strong_ordering operator<=>(const Integer& a, const Integer& b);
  friend bool operator==(const Integer& a, const Integer& b) {
    return a.small_ == b.small_ && a.negative_ == b.negative_ && a.mag_ == b.mag_;
  }

 private:
  using Mag = std::vector<uint32_t>;
  static Integer from_mag(bool negative, Mag mag);
  static Integer add_signed(bool an, const Mag& am, bool bn, const Mag& bm);
  // Sign and magnitude of any value, small or large.
  bool negative_of() const { return mag_.empty() ? small_ < 0 : negative_; }
  Mag magnitude() const;

  // Held inline when the value fits in int64 (mag_ empty); otherwise mag_ holds
  // the magnitude, least significant limb first, and negative_ the sign.
  int64_t small_ = 0;
  bool negative_ = false;
  Mag mag_;
};

}  // namespace rdf::xsd
