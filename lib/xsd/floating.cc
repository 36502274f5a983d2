// Reading and writing xsd:double and xsd:float values.
#include "lib/xsd/floating.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "lib/xsd/decimal.h"
#include "lib/xsd/lexical.h"

namespace rdf::xsd {
namespace {

using lexical::is_digit;

template <typename F>
std::optional<F> parse_floating(std::string_view text) {
  // The spelled special values are matched exactly first. The numeral is then checked character by
  // character against the xsd form, because from_chars alone would also accept texts such as "inf"
  // or "nan".
  constexpr F INF = std::numeric_limits<F>::infinity();
  if (text == "INF" || text == "+INF") return INF;
  if (text == "-INF") return -INF;
  if (text == "NaN") return std::numeric_limits<F>::quiet_NaN();

  // std::from_chars takes no leading '+'.
  std::string_view body = !text.empty() && text[0] == '+' ? text.substr(1) : text;
  std::string_view rest = text;
  const bool negative = lexical::take_sign(rest);
  const size_t n = rest.size();
  size_t i = 0;
  // Decimal magnitude of the numeral: the value lies in [10^(m-1), 10^m).
  int64_t magnitude = 0;
  bool seen_nonzero = false;
  size_t digits = 0;
  for (; i < n && is_digit(rest[i]); ++i, ++digits) {
    if (rest[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++magnitude;
  }
  if (i < n && rest[i] == '.') {
    for (++i; i < n && is_digit(rest[i]); ++i, ++digits) {
      if (rest[i] != '0') seen_nonzero = true;
      if (!seen_nonzero) --magnitude;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < n && (rest[i] == 'e' || rest[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < n && (rest[i] == '+' || rest[i] == '-')) {
      exp_negative = rest[i] == '-';
      ++i;
    }
    if (i == n) return std::nullopt;
    int64_t exponent = 0;
    for (; i < n && is_digit(rest[i]); ++i) {
      // Accumulation stops growing at 10^12, which keeps the arithmetic in int64 for exponents of
      // any length while still placing the magnitude far outside every floating range.
      if (exponent < 1000000000000) exponent = exponent * 10 + (rest[i] - '0');
    }
    magnitude += exp_negative ? -exponent : exponent;
  }
  if (i != n) return std::nullopt;

  F value = 0;
  auto [end, ec] =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Both overflow and underflow land here: a numeral of at least 1 can only
    // overflow, one below 1 only underflow.
    value = magnitude > 0 ? INF : F{0};
    return negative ? -value : value;
  }
  // Rejects a text that from_chars did not read to its end.
  if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return value;
}

// Shortest scientific digits of a finite non-zero value, rewritten from
// to_chars' "d.ddde+XX" into "d.dddEX" with at least one fraction digit.
template <typename F>
std::string scientific_canonical(F value) {
  // "1.5e+03" becomes "1.5E3", "1e-07" becomes "1.0E-7", and "1e+00" becomes "1.0E0", because an
  // all-zero exponent is written as "0".
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  std::string_view exponent = text.substr(e + 1);
  std::string out(mantissa);
  if (mantissa.find('.') == std::string_view::npos) out += ".0";
  out += 'E';
  if (exponent[0] == '-') out += '-';
  exponent.remove_prefix(1);  // the sign to_chars always writes
  size_t first = exponent.find_first_not_of('0');
  out += first == std::string_view::npos ? std::string_view("0") : exponent.substr(first);
  return out;
}

template <typename F>
std::optional<std::string> special_form(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  return std::nullopt;
}

template <typename F>
std::string floating_canonical(F value) {
  if (auto special = special_form(value)) return *special;
  // The sign of a zero is kept in the form, read through signbit.
  if (value == 0) return std::signbit(value) ? "-0.0E0" : "0.0E0";
  return scientific_canonical(value);
}

template <typename F>
std::string floating_string(F value) {
  if (auto special = special_form(value)) return *special;
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  F magnitude = std::fabs(value);
  // Inside the plain-notation range the shortest round-trip decimal is printed, so 1500.0 gives
  // "1500". The conversion cannot fail, because the value is finite here. Outside the range, 1e-7
  // gives "1.0E-7".
  if (magnitude >= F(0.000001) && magnitude < F(1000000)) {
    std::optional<Decimal> d;
    if constexpr (sizeof(F) == sizeof(float)) {
      d = Decimal::from_float(value);
    } else {
      d = Decimal::from_double(value);
    }
    return d->to_string();
  }
  return scientific_canonical(value);
}

}  // namespace

std::optional<double> parse_double(std::string_view text) { return parse_floating<double>(text); }
std::optional<float> parse_float(std::string_view text) { return parse_floating<float>(text); }

std::string double_canonical(double value) { return floating_canonical(value); }
std::string float_canonical(float value) { return floating_canonical(value); }
std::string double_string(double value) { return floating_string(value); }
std::string float_string(float value) { return floating_string(value); }

}  // namespace rdf::xsd
