// Decimal: lexical space, canonical form, exact arithmetic with long
// fractions, division rounding and conversions.
#include "lib/xsd/decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "tests/cpp/xsd/lexical_cases.h"

namespace rdf::xsd {
namespace {

// Parses a numeral the test expects to be valid. A failed parse is recorded as a failure naming
// the text, and the default Decimal is returned so the test goes on without dereferencing an empty
// optional.
Decimal dec(std::string_view text) {
  auto v = Decimal::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(Decimal());
}

// Each case pairs an input with its expected canonical text, or with nullptr when parse must
// refuse it. The canonical form drops the sign of zero, leading zeros and trailing fraction zeros,
// and keeps one digit before the point; for example "+33.3300" gives "33.33" and ".5" gives "0.5".
// Exponents, INF and NaN, whitespace, doubled points or signs and a comma separator are all
// refused.
TEST(Decimal, LexicalSpaceAndCanonicalForm) {
  const LexicalCase cases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"-0.0", "0"},
      {"+0.000", "0"},
      {"1", "1"},
      {"1.", "1"},
      {"1.0", "1"},
      {".5", "0.5"},
      {"-.5", "-0.5"},
      {"+33.3300", "33.33"},
      {"01.0", "1"},
      {"-0012.50", "-12.5"},
      {"0.001", "0.001"},
      {"100", "100"},
      {"123456789012345678901234567890.123456789012345678901234567890",
       "123456789012345678901234567890.12345678901234567890123456789"},
      {"0.0000000000000000000000000000000000000001", "0.0000000000000000000000000000000000000001"},
      {"", nullptr},
      {".", nullptr},
      {"+", nullptr},
      {"-.", nullptr},
      {"1e3", nullptr},
      {"1.5E0", nullptr},
      {"INF", nullptr},
      {"NaN", nullptr},
      {" 1", nullptr},
      {"1 ", nullptr},
      {"1..2", nullptr},
      {"1.2.3", nullptr},
      {"--1", nullptr},
      {"1,5", nullptr},
  };
  // The lambda adapts the to_string member to the text callback that expect_lexical_cases takes
  // alongside the parser.
  expect_lexical_cases(cases, Decimal::parse, [](const Decimal& v) { return v.to_string(); });
}

// Equality compares values, not spellings. Trailing zeros, a negative zero and from_parts(1500,
// 3), which is 1500 / 10^3 = 1.5, all equal their plain counterparts. The last check shows that a
// 1 far past double precision is not lost.
TEST(Decimal, EqualValuesHaveEqualRepresentations) {
  EXPECT_EQ(dec("1.50"), dec("1.5"));
  EXPECT_EQ(dec("-0.0"), dec("0"));
  EXPECT_EQ(dec("2.000000000000000000000000000000"), Decimal(Integer(2)));
  EXPECT_EQ(Decimal::from_parts(Integer(1500), 3), dec("1.5"));
  EXPECT_NE(dec("1.0000000000000000000000000001"), dec("1"));
}

// The list is strictly ascending, so comparing any two entries must give the same result as
// comparing their indices; for example i = 2 against j = 5 must give less. Neighbours differ only
// deep in the fraction or at magnitudes beyond 64-bit range.
TEST(Decimal, OrderWithLongFractions) {
  std::vector<std::string_view> ascending = {
      "-100000000000000000000000000000.5",
      "-1.00000000000000000000000000001",
      "-1",
      "-0.99999999999999999999999999999",
      "0",
      "0.0000000000000000000000000000001",
      "0.1",
      "0.10000000000000000000000000000000001",
      "1",
      "1.000000000000000000000000000000000000000001",
      "99999999999999999999999999999999999999.9",
      "100000000000000000000000000000000000000",
  };
  // All ordered pairs are tried, including i == j, so equality and both directions of each
  // comparison are exercised.
  for (size_t i = 0; i < ascending.size(); ++i) {
    for (size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(dec(ascending[i]) <=> dec(ascending[j]), i <=> j)
          << ascending[i] << " vs " << ascending[j];
    }
  }
}

// Results are exact. 0.1 + 0.2 gives 0.3, not a binary approximation. 1.5 + 1.5 prints without a
// point, and 1.25 × -0.04 = -0.0500 prints as -0.05 with trailing zeros trimmed. The product of
// two operands with 9 fractional digits each keeps all 18 of its fractional digits.
TEST(Decimal, ExactArithmetic) {
  EXPECT_EQ((dec("0.1") + dec("0.2")).to_string(), "0.3");
  EXPECT_EQ((dec("1.5") + dec("1.5")).to_string(), "3");
  EXPECT_EQ((dec("0.000000000000000000001") + dec("1000000000000000000000")).to_string(),
            "1000000000000000000000.000000000000000000001");
  EXPECT_EQ((dec("1") - dec("0.000000000000000000000000000001")).to_string(),
            "0.999999999999999999999999999999");
  EXPECT_EQ((dec("1.25") * dec("-0.04")).to_string(), "-0.05");
  EXPECT_EQ((dec("123456789.123456789") * dec("987654321.987654321")).to_string(),
            "121932631356500531.347203169112635269");
  EXPECT_EQ((-dec("2.5")).to_string(), "-2.5");
}

// A quotient that does not terminate is cut to 24 significant digits, counted from the leading
// digit and not from the point. 1/3 gives 24 threes, 10/3 gives 3 then 23 threes, and the tiny
// dividend still yields 24 threes. Ties follow the even rule: ...0015 / 10 has 25 significant
// digits, so its dropped 5 is exactly half and the kept 1 becomes 2. Terminating quotients such as
// 1/8 stay exact.
TEST(Decimal, Division) {
  struct Case {
    std::string_view a, b, quotient;
  } cases[] = {
      {"1", "4", "0.25"},
      {"7", "2", "3.5"},
      {"-7", "2", "-3.5"},
      {"1", "3", "0.333333333333333333333333"},
      {"2", "3", "0.666666666666666666666667"},
      {"-2", "3", "-0.666666666666666666666667"},
      {"10", "3", "3.33333333333333333333333"},
      {"1", "0.001", "1000"},
      {"0.000000000000000000000000000001", "3",
       "0.000000000000000000000000000000333333333333333333333333"},
      {"1", "8", "0.125"},
      {"6", "3", "2"},
      // Exactly half of the last digit: ties go to the even digit.
      {"1.0000000000000000000000005", "10", "0.1"},
      {"1.0000000000000000000000015", "10", "0.1000000000000000000000002"},
      {"-1.0000000000000000000000015", "10", "-0.1000000000000000000000002"},
      {"1", "16", "0.0625"},
  };
  for (const Case& c : cases) {
    // divide returns an empty optional for a zero divisor, so every listed case must produce a
    // value.
    auto q = Decimal::divide(dec(c.a), dec(c.b));
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->to_string(), c.quotient) << c.a << " / " << c.b;
  }
  // A zero divisor is refused even when written with a fraction, while a zero dividend gives an
  // exact 0.
  EXPECT_FALSE(Decimal::divide(dec("1"), dec("0.0")).has_value());
  EXPECT_EQ(Decimal::divide(dec("0"), dec("7"))->to_string(), "0");
}

// Five modes are checked per value. truncate goes toward zero, floor and ceil toward negative and
// positive infinity. round sends halves toward positive infinity (-2.5 → -2, 2.5 → 3).
// round_half_even sends halves to the even neighbour (2.5 → 2, 3.5 → 4, -1.5 → -2). Values just
// off a half, such as -2.51 and 2.4999, go to the nearest integer in both modes.
TEST(Decimal, RoundingToIntegers) {
  struct Case {
    std::string_view text;
    int64_t trunc, floor, ceil, round, half_even;
  } cases[] = {
      {"2.5", 2, 2, 3, 3, 2},        {"3.5", 3, 3, 4, 4, 4},       {"-2.5", -2, -3, -2, -2, -2},
      {"-2.51", -2, -3, -2, -3, -3}, {"2.4999", 2, 2, 3, 2, 2},    {"-0.5", 0, -1, 0, 0, 0},
      {"7", 7, 7, 7, 7, 7},          {"-1.5", -1, -2, -1, -1, -2},
  };
  for (const Case& c : cases) {
    Decimal d = dec(c.text);
    EXPECT_EQ(d.truncate(), Integer(c.trunc)) << c.text;
    EXPECT_EQ(d.floor(), Integer(c.floor)) << c.text;
    EXPECT_EQ(d.ceil(), Integer(c.ceil)) << c.text;
    EXPECT_EQ(d.round(), Integer(c.round)) << c.text;
    EXPECT_EQ(d.round_half_even(), Integer(c.half_even)) << c.text;
  }
}

// Conversions to binary round to the nearest value. A 30-digit integer part gives the nearest
// double, a trailing 1 far past precision leaves 0.3 unchanged, 10^400 overflows to HUGE_VAL, and
// a tiny negative value underflows to negative zero. from_double yields the shortest decimal that
// reads back as the same double, written without an exponent, so 1e21 and 1e-7 are spelled out in
// full. Negative zero becomes 0, and infinity and NaN have no decimal.
TEST(Decimal, Conversions) {
  EXPECT_EQ(dec("0.1").to_double(), 0.1);
  EXPECT_EQ(dec("123456789012345678901234567890.5").to_double(), 1.2345678901234568e29);
  EXPECT_EQ(dec("0.30000000000000000000000000000000001").to_double(), 0.3);
  EXPECT_EQ(dec("1" + std::string(400, '0')).to_double(), HUGE_VAL);
  EXPECT_EQ(dec("-0." + std::string(400, '0') + "1").to_double(), -0.0);
  EXPECT_EQ(dec("0.1").to_float(), 0.1f);
  EXPECT_EQ(Decimal::from_double(0.1)->to_string(), "0.1");
  EXPECT_EQ(Decimal::from_double(-7.875)->to_string(), "-7.875");
  EXPECT_EQ(Decimal::from_double(1e21)->to_string(), "1000000000000000000000");
  EXPECT_EQ(Decimal::from_double(1e-7)->to_string(), "0.0000001");
  EXPECT_EQ(Decimal::from_double(-0.0)->to_string(), "0");
  EXPECT_EQ(Decimal::from_float(0.1f)->to_string(), "0.1");
  EXPECT_FALSE(Decimal::from_double(HUGE_VAL).has_value());
  EXPECT_FALSE(Decimal::from_double(std::nan("")).has_value());
}

// Random doubles: the shortest decimal reads back as the same double.
TEST(Decimal, ShortestDecimalRoundTrips) {
  // A fixed seed makes every run draw the same values.
  std::mt19937_64 rng(5);
  for (int i = 0; i < 2000; ++i) {
    // Random 64-bit patterns reached through bit_cast cover every exponent, subnormals and both
    // zeros. Patterns for infinity and NaN are skipped because from_double has no decimal for
    // them.
    uint64_t bits = rng();
    double v;
    v = std::bit_cast<double>(bits);
    if (!std::isfinite(v)) continue;
    auto d = Decimal::from_double(v);
    ASSERT_TRUE(d.has_value());
    // The decimal must convert back to exactly v. The streamed text shows which decimal failed.
    EXPECT_EQ(d->to_double(), v == 0 ? 0.0 : v) << d->to_string();
  }
}

}  // namespace
}  // namespace rdf::xsd
