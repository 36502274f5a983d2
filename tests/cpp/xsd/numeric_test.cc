// Numeric promotion, arithmetic, rounding and comparison across the four kinds.
#include "lib/xsd/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/xsd/floating.h"

namespace rdf::xsd {
namespace {

// Builds a Numeric holding an Integer, so a row can mix a plain int64 literal with the other
// kinds.
Numeric integer(int64_t v) { return Integer(v); }
// The parse result is dereferenced without a check, so every text passed here must be a valid
// decimal literal.
Numeric decimal(std::string_view text) { return *Decimal::parse(text); }

// "kind:canonical text" of a result, so one string checks kind and value.
std::string show(const std::expected<Numeric, ArithmeticError>& r) {
  // DivisionByZero becomes "error:division" and every other ArithmeticError becomes
  // "error:finite", so a row's expected text can tell only these two groups apart.
  if (!r) return r.error() == ArithmeticError::DivisionByZero ? "error:division" : "error:finite";
  // Prefixes the kind held by the variant to its canonical text; for example, a float result of
  // 1.5 shows as "float:1.5E0", so a wrong promotion fails even when the digits match.
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, float>) return "float:" + float_canonical(v);
        if constexpr (std::is_same_v<T, double>) return "double:" + double_canonical(v);
        if constexpr (std::is_same_v<T, Decimal>) return "decimal:" + v.to_string();
        if constexpr (std::is_same_v<T, Integer>) return "integer:" + v.to_string();
      },
      *r);
}

// The rows check that the result takes the wider of the two kinds: integer with decimal gives
// decimal, either with float gives float, and float with double gives double. In 0.1f + 0.2 the
// float is widened first, which keeps its binary error and gives 3.0000000149011613E-1. Integer
// division yields a decimal: 7/2 is 3.5 and 1/3 stops after 24 digits. Zero divisors are errors
// for integer and decimal but give INF or NaN for float and double.
TEST(Numeric, PromotionAndArithmetic) {
  // big is 10^29, which is beyond int64, so big*big checks that the exact product 10^58 survives.
  const Numeric big = *Integer::parse("100000000000000000000000000000");
  struct Case {
    std::expected<Numeric, ArithmeticError> result;
    std::string_view expected;
  } cases[] = {
      {add(integer(1), integer(2)), "integer:3"},
      {add(integer(INT64_MAX), integer(1)), "integer:9223372036854775808"},
      {multiply(big, big), "integer:10000000000000000000000000000000000000000000000000000000000"},
      {subtract(integer(1), decimal("0.1")), "decimal:0.9"},
      {add(decimal("1.5"), decimal("1.5")), "decimal:3"},
      {multiply(decimal("0.1"), integer(3)), "decimal:0.3"},
      {add(integer(1), Numeric(0.5f)), "float:1.5E0"},
      {add(decimal("0.1"), Numeric(0.2f)), "float:3.0E-1"},
      {add(Numeric(0.1f), Numeric(0.2)), "double:3.0000000149011613E-1"},
      {add(decimal("0.1"), Numeric(0.2)), "double:3.0000000000000004E-1"},
      {divide(integer(7), integer(2)), "decimal:3.5"},
      {divide(integer(6), integer(3)), "decimal:2"},
      {divide(integer(1), integer(3)), "decimal:0.333333333333333333333333"},
      {divide(integer(1), integer(0)), "error:division"},
      {divide(decimal("1.0"), decimal("0.0")), "error:division"},
      {divide(integer(1), Numeric(0.0)), "double:INF"},
      {divide(integer(-1), Numeric(0.0f)), "float:-INF"},
      {divide(Numeric(0.0), Numeric(0.0)), "double:NaN"},
      {divide(Numeric(1.0f), Numeric(3.0f)), "float:3.3333334E-1"},
      {multiply(Numeric(1e200), Numeric(1e200)), "double:INF"},
  };
  // Each operation has already run while the array was being built, so a row that throws stops the
  // whole test before this loop starts.
  for (const Case& c : cases) EXPECT_EQ(show(c.result), c.expected);
}

TEST(Numeric, UnaryAndRounding) {
  struct Case {
    Numeric value;
    std::string_view abs, ceil, floor, round, half_even;
  } cases[] = {
      {integer(-5), "integer:5", "integer:-5", "integer:-5", "integer:-5", "integer:-5"},
      {decimal("-2.5"), "decimal:2.5", "decimal:-2", "decimal:-3", "decimal:-2", "decimal:-2"},
      {decimal("2.5"), "decimal:2.5", "decimal:3", "decimal:2", "decimal:3", "decimal:2"},
      {Numeric(2.5), "double:2.5E0", "double:3.0E0", "double:2.0E0", "double:3.0E0",
       "double:2.0E0"},
      {Numeric(-2.5), "double:2.5E0", "double:-2.0E0", "double:-3.0E0", "double:-2.0E0",
       "double:-2.0E0"},
      {Numeric(-0.4), "double:4.0E-1", "double:-0.0E0", "double:-1.0E0", "double:-0.0E0",
       "double:-0.0E0"},
      {Numeric(0.49999999999999994), "double:4.9999999999999994E-1", "double:1.0E0", "double:0.0E0",
       "double:0.0E0", "double:0.0E0"},
      {Numeric(3.5f), "float:3.5E0", "float:4.0E0", "float:3.0E0", "float:4.0E0", "float:4.0E0"},
      {Numeric(-HUGE_VAL), "double:INF", "double:-INF", "double:-INF", "double:-INF",
       "double:-INF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(numeric_abs(c.value)), c.abs);
    EXPECT_EQ(show(numeric_ceil(c.value)), c.ceil);
    EXPECT_EQ(show(numeric_floor(c.value)), c.floor);
    EXPECT_EQ(show(numeric_round(c.value)), c.round);
    EXPECT_EQ(show(numeric_round_half_even(c.value)), c.half_even);
  }
  // -INT64_MIN is 2^63, which does not fit in int64, so the result must be the wider integer.
  EXPECT_EQ(show(negate(integer(INT64_MIN))), "integer:9223372036854775808");
  // Checked with isnan, because NaN never compares equal to itself.
  EXPECT_TRUE(std::isnan(std::get<double>(numeric_round(Numeric(std::nan(""))))));
}

// Both operands are widened to the common kind before the comparison. Decimal 0.1 equals float
// 0.1f once it is widened to float. Float 0.1 widened to double is 0.100000001490116..., so it is
// Greater than double 0.1. Both 10^29+1 and 10^29+0.5 round to the same double, so the Greater and
// Less rows prove that integer and decimal are compared exactly. NaN leaves the pair unordered.
TEST(Numeric, CompareAfterPromotion) {
  const double nan = std::nan("");
  struct Case {
    Numeric a, b;
    PartialOrder expected;
  } cases[] = {
      {integer(1), decimal("1.0"), Order::Equal},
      {integer(1), Numeric(1.0), Order::Equal},
      {integer(1), Numeric(1.0f), Order::Equal},
      {decimal("0.1"), Numeric(0.1), Order::Equal},  // promoted to the double 0.1
      {decimal("0.1"), Numeric(0.1f), Order::Equal},
      {Numeric(0.1f), Numeric(0.1), Order::Greater},  // the float 0.1 is a larger number
      {*Integer::parse("100000000000000000000000000001"),
       decimal("100000000000000000000000000000.5"), Order::Greater},
      {*Integer::parse("-100000000000000000000000000001"),
       decimal("-100000000000000000000000000000.5"), Order::Less},
      {Numeric(-0.0), Numeric(0.0), Order::Equal},
      {Numeric(nan), Numeric(nan), std::nullopt},
      {integer(1), Numeric(nan), std::nullopt},
      {Numeric(HUGE_VAL), integer(INT64_MAX), Order::Greater},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare(c.a, c.b), c.expected) << show(c.a) << " vs " << show(c.b);
  }
}

// to_integer truncates toward zero, so -7.875 gives -7 and -2.9 gives -2. The double 1e23 is
// exactly 99999999999999991611392, so that conversion is exact. -1.5e19 is below INT64_MIN, so it
// needs the wide integer. to_decimal(0.1) gives "0.1" rather than the exact binary value
// 0.1000000000000000055.... In is_true, NaN, -0.0 and a decimal zero are false, and the tiny
// decimal must not be rounded to zero.
TEST(Numeric, CastsBetweenKinds) {
  EXPECT_EQ(to_integer(Numeric(-7.875f))->to_string(), "-7");
  EXPECT_EQ(to_integer(Numeric(1e23))->to_string(), "99999999999999991611392");
  EXPECT_EQ(to_integer(Numeric(-1.5e19))->to_string(), "-15000000000000000000");
  EXPECT_EQ(to_integer(decimal("-2.9"))->to_string(), "-2");
  EXPECT_EQ(to_integer(Numeric(HUGE_VAL)).error(), ArithmeticError::NotFinite);
  EXPECT_EQ(to_integer(Numeric(std::nan(""))).error(), ArithmeticError::NotFinite);
  EXPECT_EQ(to_decimal(Numeric(1.25f))->to_string(), "1.25");
  EXPECT_EQ(to_decimal(Numeric(0.1))->to_string(), "0.1");
  EXPECT_EQ(to_decimal(Numeric(-HUGE_VAL)).error(), ArithmeticError::NotFinite);
  EXPECT_EQ(to_float(Numeric(0.1)), 0.1f);
  EXPECT_EQ(to_double(decimal("0.1")), 0.1);
  EXPECT_FALSE(is_true(Numeric(std::nan(""))));
  EXPECT_FALSE(is_true(Numeric(-0.0)));
  EXPECT_FALSE(is_true(decimal("0.0")));
  EXPECT_TRUE(is_true(decimal("0.0000000000000000000000001")));
  EXPECT_TRUE(is_true(Numeric(-2e10)));
}

}  // namespace
}  // namespace rdf::xsd
