// Numeric promotion, arithmetic and comparison across the four numeric kinds.
#include "lib/xsd/numeric.h"

#include <algorithm>
#include <cmath>

// GCC 12 reports the unused bytes of a variant holding a float or double as
// "maybe uninitialized" when the variant is moved; they are never read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace rdf::xsd {
namespace {

using Result = std::expected<Numeric, ArithmeticError>;

// Applies `op` to both operands promoted to their common kind.
template <typename R = Result, typename Op>
R binary(const Numeric& a, const Numeric& b, Op op) {
  // NumericKind follows the variant's alternative order, so the maximum is the later kind.
  // Promoting both operands to it makes x and y hold the same alternative.
  NumericKind kind = std::max(kind_of(a), kind_of(b));
  Numeric x = promote(a, kind);
  Numeric y = promote(b, kind);
  return std::visit(
      [&](const auto& l) -> R {
        using T = std::decay_t<decltype(l)>;
        // This std::get cannot fail because y was promoted to the same kind as x.
        return op(l, std::get<T>(y));
      },
      x);
}

// The exact integer value of a finite, integral double.
Integer integral_double(double v) {
  // Below 9.2e18 the value fits int64, whose maximum is about 9.22e18. The cast is exact because v
  // is integral.
  if (std::fabs(v) < 9.2e18) return Integer(static_cast<int64_t>(v));
  int exponent = 0;
  double mantissa = std::frexp(std::fabs(v), &exponent);  // v = mantissa × 2^exponent
  // The mantissa lies in [0.5, 1), so scaling it by 2^53 gives an integer below 2^53, exact in a
  // double. The remaining 2^(exponent−53) is applied in factors of at most 2^30; for v = 2^70,
  // frexp gives 0.5 and 71, then the integer 2^52 is multiplied by 2^18.
  Integer result(static_cast<int64_t>(std::ldexp(mantissa, 53)));
  for (int shift = exponent - 53; shift > 0; shift -= 30) {
    result *= Integer(int64_t{1} << std::min(shift, 30));
  }
  return v < 0 ? -result : result;
}

// fn:round on a float or double: halves toward +infinity, negative results of
// magnitude below one half keep the sign of zero.
template <typename F>
F round_floating(F x) {
  // Floors, then steps up when the fraction is at least one half, so 2.5 gives 3 and −2.5 gives
  // −2. For NaN and infinities the comparison fails, so they pass through unchanged.
  F r = std::floor(x);
  if (x - r >= F(0.5)) r += 1;
  // A result such as −0.3 rounding up to zero comes back as −0, and −0 itself also stays −0.
  if (r == 0 && std::signbit(x)) return -F(0);
  return r;
}

// A rounding function applied within the value's kind: integers stay as they
// are, decimals round to an integral decimal, floats and doubles round in place.
template <typename FloatingOp, typename DecimalOp>
Numeric map_rounding(const Numeric& n, FloatingOp floating_op, DecimalOp decimal_op) {
  // Integer values come back unchanged. The rounding lambdas apply only to floats, doubles and
  // decimals.
  return std::visit(
      [&](const auto& x) -> Numeric {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_floating_point_v<T>) {
          return floating_op(x);
        } else if constexpr (std::is_same_v<T, Decimal>) {
          return Decimal(decimal_op(x));
        } else {
          return x;
        }
      },
      n);
}

}  // namespace

Numeric promote(const Numeric& n, NumericKind target) {
  // NumericKind's order is the promotion order, so an equal or earlier target needs no conversion.
  if (target <= kind_of(n)) return n;
  switch (target) {
    case NumericKind::Decimal:
      // Only an Integer can reach this case; a Decimal or any later kind has already returned
      // above.
      return Decimal(std::get<Integer>(n));
    case NumericKind::Float:
      return to_float(n);
    case NumericKind::Double:
      return to_double(n);
    case NumericKind::Integer:
      break;
  }
  return n;
}

Result add(const Numeric& a, const Numeric& b) {
  // x + y uses the operator of the common kind: Integer, Decimal, or built-in float or double.
  return binary(a, b, [](const auto& x, const auto& y) -> Result { return Numeric(x + y); });
}

Result subtract(const Numeric& a, const Numeric& b) {
  return binary(a, b, [](const auto& x, const auto& y) -> Result { return Numeric(x - y); });
}

Result multiply(const Numeric& a, const Numeric& b) {
  return binary(a, b, [](const auto& x, const auto& y) -> Result { return Numeric(x * y); });
}

Result divide(const Numeric& a, const Numeric& b) {
  return binary(a, b, [](const auto& x, const auto& y) -> Result {
    using T = std::decay_t<decltype(x)>;
    if constexpr (std::is_floating_point_v<T>) {
      return Numeric(x / y);
    } else {
      // Integer and decimal operands both divide as decimals, so 7 / 2 gives 3.5. An empty result
      // from Decimal::divide is reported as division by zero.
      auto q = Decimal::divide(Decimal(x), Decimal(y));
      if (!q) return std::unexpected(ArithmeticError::DivisionByZero);
      return Numeric(std::move(*q));
    }
  });
}

Numeric negate(const Numeric& n) {
  return std::visit([](const auto& x) -> Numeric { return -x; }, n);
}

Numeric numeric_abs(const Numeric& n) {
  return std::visit(
      [](const auto& x) -> Numeric {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_floating_point_v<T>) {
          // The fabs overload keeps a float as a float.
          return std::fabs(x);
        } else {
          return x.abs();
        }
      },
      n);
}

Numeric numeric_ceil(const Numeric& n) {
  return map_rounding(
      n, [](auto x) { return std::ceil(x); }, [](const Decimal& x) { return x.ceil(); });
}

Numeric numeric_floor(const Numeric& n) {
  return map_rounding(
      n, [](auto x) { return std::floor(x); }, [](const Decimal& x) { return x.floor(); });
}

Numeric numeric_round(const Numeric& n) {
  return map_rounding(
      n, [](auto x) { return round_floating(x); }, [](const Decimal& x) { return x.round(); });
}

Numeric numeric_round_half_even(const Numeric& n) {
  // The default rounding mode of nearbyint rounds halves to even.
  return map_rounding(
      n, [](auto x) { return std::nearbyint(x); },
      [](const Decimal& x) { return x.round_half_even(); });
}

PartialOrder compare(const Numeric& a, const Numeric& b) {
  // Floating kinds go through order_of_floating, which can report a NaN operand as unordered.
  // Integer and Decimal convert their strong ordering through order_of.
  return binary<PartialOrder>(a, b, [](const auto& l, const auto& r) -> PartialOrder {
    if constexpr (std::is_floating_point_v<std::decay_t<decltype(l)>>) {
      return order_of_floating(l, r);
    } else {
      return order_of(l <=> r);
    }
  });
}

bool is_nan(const Numeric& n) {
  if (const double* d = std::get_if<double>(&n)) return std::isnan(*d);
  if (const float* f = std::get_if<float>(&n)) return std::isnan(*f);
  return false;
}

bool is_true(const Numeric& n) {
  return std::visit(
      [](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_floating_point_v<T>) {
          // NaN compares unequal to zero, so it needs its own test to come out false.
          return x != 0 && !std::isnan(x);
        } else {
          return !x.is_zero();
        }
      },
      n);
}

std::expected<Integer, ArithmeticError> to_integer(const Numeric& n) {
  switch (kind_of(n)) {
    case NumericKind::Integer:
      return std::get<Integer>(n);
    case NumericKind::Decimal:
      return std::get<Decimal>(n).truncate();
    case NumericKind::Float:
    case NumericKind::Double: {
      // A float converts to double exactly, so one path serves both kinds. Non-finite values are
      // rejected before trunc.
      double v = to_double(n);
      if (!std::isfinite(v)) return std::unexpected(ArithmeticError::NotFinite);
      return integral_double(std::trunc(v));
    }
  }
  // Reached only for a kind outside the four enumerators.
  return Integer();
}

std::expected<Decimal, ArithmeticError> to_decimal(const Numeric& n) {
  std::optional<Decimal> d;
  switch (kind_of(n)) {
    case NumericKind::Integer:
      return Decimal(std::get<Integer>(n));
    case NumericKind::Decimal:
      return std::get<Decimal>(n);
    case NumericKind::Float:
      d = Decimal::from_float(std::get<float>(n));
      break;
    case NumericKind::Double:
      d = Decimal::from_double(std::get<double>(n));
      break;
  }
  // An empty result from from_float or from_double is reported as NotFinite.
  if (!d) return std::unexpected(ArithmeticError::NotFinite);
  return std::move(*d);
}

double to_double(const Numeric& n) {
  return std::visit(
      [](const auto& x) -> double {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_floating_point_v<T>) {
          return static_cast<double>(x);
        } else {
          return x.to_double();
        }
      },
      n);
}

float to_float(const Numeric& n) {
  return std::visit(
      [](const auto& x) -> float {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, float>) {
          return x;
        } else if constexpr (std::is_same_v<T, double>) {
          // Narrowing rounds the double to a float, and values beyond float's range become
          // infinite.
          return static_cast<float>(x);
        } else {
          return x.to_float();
        }
      },
      n);
}

}  // namespace rdf::xsd
