// xsd:double and xsd:float: the exact lexical space, rounding at the range
// limits, canonical and string forms.
#include "lib/xsd/floating.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rdf::xsd {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

TEST(Double, AcceptedForms) {
  const std::string long_fraction = "0." + std::string(400, '0') + "1e401";
  struct Case {
    std::string_view text;
    double value;
  } cases[] = {
      {"0", 0.0},
      {"-0", -0.0},
      {"+1", 1.0},
      {"1.", 1.0},
      {".5", 0.5},
      {"-.5", -0.5},
      {"1.5e3", 1500.0},
      {"1.5E+3", 1500.0},
      {"15e-1", 1.5},
      {"007.25", 7.25},
      {"1E0", 1.0},
      {".5e1", 5.0},
      {"1.e1", 10.0},
      {"INF", INF},
      {"+INF", INF},
      {"-INF", -INF},
      {"0.1", 0.1},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"4.9e-324", 4.9406564584124654e-324},  // the smallest subnormal
      {"1e-310", 1e-310},                     // a subnormal
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      // 2^53 + 1 lies halfway between two doubles: ties go to even.
      {"9007199254740993", 9007199254740992.0},
      // One digit beyond: no longer a tie.
      {"9007199254740993.0000000000000000000000000001", 9007199254740994.0},
      {long_fraction, 1.0},
  };
  for (const Case& c : cases) {
    auto v = parse_double(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
    EXPECT_EQ(std::signbit(*v), std::signbit(c.value)) << c.text;
  }
  auto nan = parse_double("NaN");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
}

// Out-of-range magnitudes: from_chars reports overflow and underflow alike;
// both must resolve to the IEEE result of the numeral's sign.
TEST(Double, RangeLimits) {
  struct Case {
    std::string_view text;
    double value;
  } cases[] = {
      {"1e309", INF},
      {"-1e309", -INF},
      {"1.7976931348623159e308", INF},  // above the midpoint to the next power
      {"1.7976931348623158e308", 1.7976931348623157e308},
      {"1e99999999999999999999999", INF},
      {"-123456789e99999999999", -INF},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"2.4e-324", 0.0},  // below half the smallest subnormal
      {"-2.4e-324", -0.0},
      {"2.5e-324", 4.9406564584124654e-324},
      {"0.000000000000000000000000000001e-99999999999999", 0.0},
      {"0e99999999999999999999", 0.0},
      {"-0e-99999999999999999999", -0.0},
  };
  for (const Case& c : cases) {
    auto v = parse_double(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
    EXPECT_EQ(std::signbit(*v), std::signbit(c.value)) << c.text;
  }
}

TEST(Double, RefusedForms) {
  for (std::string_view text :
       {"",         "+",        "-",         ".",        "e1",        ".e1",  "1e",   "1e+",
        "1E-",      "1.5.2",    "1e1.5",     "inf",      "Inf",       "+inf", "-inf", "infinity",
        "Infinity", "INFINITY", "+Infinity", "nan",      "NAN",       "-NaN", "+NaN", "-nan",
        "INF ",     " 1.5",     "1.5 ",      "1 5",      "0x1p3",     "0x10", "1,5",  "1_000",
        "++1",      "1d",       "1f",        "\xd9\xa1", "1e\xd9\xa1"}) {
    EXPECT_FALSE(parse_double(text).has_value()) << '"' << text << '"';
    EXPECT_FALSE(parse_float(text).has_value()) << '"' << text << '"';
  }
}

TEST(Float, RoundsOnceToSinglePrecision) {
  // 16777217 is a tie between two floats; reading through a double first
  // would give the same here, but 0.1 must be the float nearest to 0.1.
  EXPECT_EQ(*parse_float("16777217"), 16777216.0f);
  EXPECT_EQ(*parse_float("0.1"), 0.1f);
  EXPECT_EQ(*parse_float("3.4028235e38"), 3.4028235e38f);
  EXPECT_EQ(*parse_float("3.4028236e38"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(*parse_float("-1e39"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(*parse_float("1e-45"), 1e-45f);
  EXPECT_EQ(*parse_float("1e-46"), 0.0f);
  EXPECT_TRUE(std::signbit(*parse_float("-1e-46")));
  // A double rounding trap: nearest double of this numeral is a float tie,
  // but the numeral itself lies above the tie.
  EXPECT_EQ(*parse_float("1.00000005960464477550"), 1.00000011920928955078125f);
}

TEST(Double, CanonicalForm) {
  struct Case {
    double value;
    std::string_view canonical, string;
  } cases[] = {
      {1.0, "1.0E0", "1"},
      {-1.0, "-1.0E0", "-1"},
      {1.5, "1.5E0", "1.5"},
      {-10200.0, "-1.02E4", "-10200"},
      {33.33, "3.333E1", "33.33"},
      {0.0, "0.0E0", "0"},
      {-0.0, "-0.0E0", "-0"},
      {1e6, "1.0E6", "1.0E6"},
      {999999.5, "9.999995E5", "999999.5"},
      {0.000001, "1.0E-6", "0.000001"},
      {1e-7, "1.0E-7", "1.0E-7"},
      {0.1, "1.0E-1", "0.1"},
      {1e300, "1.0E300", "1.0E300"},
      {4.9406564584124654e-324, "5.0E-324", "5.0E-324"},
      {INF, "INF", "INF"},
      {-INF, "-INF", "-INF"},
      {std::nan(""), "NaN", "NaN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(double_canonical(c.value), c.canonical) << c.canonical;
    EXPECT_EQ(double_string(c.value), c.string) << c.canonical;
    if (std::isfinite(c.value)) {
      EXPECT_EQ(*parse_double(double_canonical(c.value)), c.value);
    }
  }
  EXPECT_EQ(float_canonical(0.1f), "1.0E-1");
  EXPECT_EQ(float_string(-7.875f), "-7.875");
  EXPECT_EQ(float_string(1.25f), "1.25");
  EXPECT_EQ(float_canonical(16777216.0f), "1.6777216E7");
}

}  // namespace
}  // namespace rdf::xsd
