// Datatypes by IRI, lexical validity with ranges, canonical and string forms,
// XPath casts and the cross-type comparison of values.
#include "lib/xsd/value.h"

#include <gtest/gtest.h>

#include <random>

namespace rdf::xsd {
namespace {

// A text that doesn't parse records a failure but lets the test go on; a placeholder string Value
// is returned so that later checks fail with their own messages.
Value val(Datatype type, std::string_view lexical) {
  auto v = parse_value(type, lexical);
  EXPECT_TRUE(v.has_value()) << datatype_iri(type) << " " << lexical;
  return v.value_or(Value(std::string()));
}

// The loop covers every datatype only while UnsignedByte is the last enumerator and the values run
// contiguously from zero. Lookup by IRI is exact: the case must match, the namespace must match,
// and gYear has no entry.
TEST(Datatype, IriRoundTrip) {
  for (int i = 0; i <= static_cast<int>(Datatype::UnsignedByte); ++i) {
    Datatype type = static_cast<Datatype>(i);
    EXPECT_EQ(datatype_from_iri(datatype_iri(type)), type) << datatype_iri(type);
  }
  EXPECT_EQ(datatype_iri(Datatype::NonNegativeInteger),
            "http://www.w3.org/2001/XMLSchema#nonNegativeInteger");
  EXPECT_FALSE(datatype_from_iri("http://www.w3.org/2001/XMLSchema#gYear"));
  EXPECT_FALSE(datatype_from_iri("http://www.w3.org/2001/XMLSchema#Integer"));
  EXPECT_FALSE(datatype_from_iri("http://example.org/integer"));
  EXPECT_TRUE(is_integer_type(Datatype::UnsignedByte));
  EXPECT_FALSE(is_integer_type(Datatype::Decimal));
  EXPECT_TRUE(is_numeric_type(Datatype::Float));
  EXPECT_FALSE(is_numeric_type(Datatype::Boolean));
}

// No whitespace is trimmed and booleans are case-sensitive. Integers accept a sign and leading
// zeros, and each derived type enforces its own range; for example, Byte takes "-0128" but not
// "128". "-0" and "000" are zero, so they pass the non-negative and non-positive types but fail
// negativeInteger and positiveInteger. Decimals take no exponent, February 29 needs a leap year,
// 24:00:00 is accepted, and dayTimeDuration refuses year and month parts.
TEST(Datatype, LexicalValidityWithRanges) {
  struct Case {
    Datatype type;
    std::string_view lexical;
    bool valid;
  } cases[] = {
      {Datatype::Boolean, "true", true},
      {Datatype::Boolean, "0", true},
      {Datatype::Boolean, "TRUE", false},
      {Datatype::Boolean, " true", false},
      {Datatype::Boolean, "yes", false},
      {Datatype::Byte, "127", true},
      {Datatype::Byte, "+127", true},
      {Datatype::Byte, "-0128", true},
      {Datatype::Byte, "128", false},
      {Datatype::Byte, "1.0", false},
      {Datatype::Short, "-32768", true},
      {Datatype::Short, "32768", false},
      {Datatype::Int, "2147483647", true},
      {Datatype::Int, "-2147483649", false},
      {Datatype::Long, "-9223372036854775808", true},
      {Datatype::Long, "9223372036854775808", false},
      {Datatype::UnsignedLong, "18446744073709551615", true},
      {Datatype::UnsignedLong, "18446744073709551616", false},
      {Datatype::UnsignedLong, "-1", false},
      {Datatype::UnsignedLong, "-0", true},
      {Datatype::UnsignedInt, "4294967295", true},
      {Datatype::UnsignedInt, "4294967296", false},
      {Datatype::UnsignedShort, "65536", false},
      {Datatype::UnsignedByte, "255", true},
      {Datatype::UnsignedByte, "256", false},
      {Datatype::NonNegativeInteger, "-0", true},
      {Datatype::NonNegativeInteger, "-1", false},
      {Datatype::NonNegativeInteger, "123456789012345678901234567890123456789012", true},
      {Datatype::NonPositiveInteger, "-0", true},
      {Datatype::NonPositiveInteger, "+0", true},
      {Datatype::NonPositiveInteger, "1", false},
      {Datatype::NegativeInteger, "-0", false},
      {Datatype::NegativeInteger, "-1", true},
      {Datatype::PositiveInteger, "000", false},
      {Datatype::PositiveInteger, "+1", true},
      {Datatype::Integer, "-123456789012345678901234567890123456789012", true},
      {Datatype::Integer, "", false},
      {Datatype::Decimal, "1.000000000000000000000000000001", true},
      {Datatype::Decimal, "1e0", false},
      {Datatype::Double, "1e0", true},
      {Datatype::Float, "-INF", true},
      {Datatype::Float, "inf", false},
      {Datatype::DateTime, "2024-02-29T12:00:00Z", true},
      {Datatype::DateTime, "2023-02-29T12:00:00Z", false},
      {Datatype::Date, "2024-02-29", true},
      {Datatype::Time, "24:00:00", true},
      {Datatype::Duration, "P1Y2M", true},
      {Datatype::DayTimeDuration, "P1Y2M", false},
      {Datatype::YearMonthDuration, "P1Y2M", true},
      {Datatype::String, " anything at all ", true},
      {Datatype::AnyUri, "not a URI?", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_lexical(c.type, c.lexical), c.valid)
        << datatype_iri(c.type) << " \"" << c.lexical << '"';
  }
}

// Lexical forms of forty thousand digits are checked and read without
// any step that costs the square of their length.
TEST(Datatype, LongLexicalForms) {
  // 40000 digits make any quadratic step in checking or reading a value visibly slow.
  const std::string digits(40000, '7');
  EXPECT_TRUE(is_valid_lexical(Datatype::Decimal, digits + "." + digits));
  EXPECT_FALSE(is_valid_lexical(Datatype::Decimal, digits + ".." + digits));
  EXPECT_TRUE(is_valid_lexical(Datatype::NonNegativeInteger, digits));
  EXPECT_FALSE(is_valid_lexical(Datatype::NegativeInteger, digits));
  EXPECT_TRUE(is_valid_lexical(Datatype::NegativeInteger, "-" + digits));
  // 100000 leading zeros before 2^64: the zeros must be skipped, so that the value is checked
  // against the range and not the length of the text.
  EXPECT_FALSE(
      is_valid_lexical(Datatype::UnsignedLong, std::string(100000, '0') + "18446744073709551616"));
  EXPECT_TRUE(
      is_valid_lexical(Datatype::UnsignedLong, std::string(100000, '0') + "18446744073709551615"));
  EXPECT_FALSE(is_valid_lexical(Datatype::Long, digits));
  // The huge negative exponent only has to be valid lexically; an underflow to zero does not make
  // it invalid.
  EXPECT_TRUE(is_valid_lexical(Datatype::Double, digits + "e-99999"));

  // b differs from a only in one more fractional digit, 8, so Less shows that seconds are compared
  // exactly down to the last of the 40001 digits.
  auto a = parse_value(Datatype::DateTime, "2002-10-10T12:00:00." + digits + "Z");
  auto b = parse_value(Datatype::DateTime, "2002-10-10T12:00:00." + digits + "8Z");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(compare_values(Datatype::DateTime, *a, Datatype::DateTime, *b), Order::Less);
  // The same 40000-digit count in years is twelve times the count in months, so the Greater result
  // needs exact big-number arithmetic on durations.
  auto d = parse_value(Datatype::Duration, "P" + digits + "Y");
  auto e = parse_value(Datatype::Duration, "P" + digits + "M");
  ASSERT_TRUE(d && e);
  EXPECT_EQ(compare_values(Datatype::Duration, *d, Datatype::Duration, *e), Order::Greater);
}

// The canonical form of a double is always scientific, while its string form drops the exponent
// for -10.2E3 and keeps it for the float 1e7, so the two forms differ by magnitude. A zero
// duration is "PT0S" in general but "P0M" for yearMonthDuration, PT24H folds into P1D, +00:00
// becomes Z, and strings keep their spaces.
TEST(Value, CanonicalAndStringForms) {
  struct Case {
    Datatype type;
    std::string_view lexical, canonical, string;
  } cases[] = {
      {Datatype::Integer, "+007", "7", "7"},
      {Datatype::UnsignedByte, "0255", "255", "255"},
      {Datatype::Decimal, "+33.3300", "33.33", "33.33"},
      {Datatype::Decimal, "1.0", "1", "1"},
      {Datatype::Double, "-10.2E3", "-1.02E4", "-10200"},
      {Datatype::Double, "0E1", "0.0E0", "0"},
      {Datatype::Float, "1.25", "1.25E0", "1.25"},
      {Datatype::Float, "1e7", "1.0E7", "1.0E7"},
      {Datatype::Boolean, "1", "true", "true"},
      {Datatype::Boolean, "0", "false", "false"},
      {Datatype::DateTime, "2002-10-10T17:00:00+00:00", "2002-10-10T17:00:00Z",
       "2002-10-10T17:00:00Z"},
      {Datatype::Duration, "P0Y", "PT0S", "PT0S"},
      {Datatype::YearMonthDuration, "P0Y", "P0M", "P0M"},
      {Datatype::DayTimeDuration, "PT24H", "P1D", "P1D"},
      {Datatype::String, " a ", " a ", " a "},
  };
  for (const Case& c : cases) {
    Value v = val(c.type, c.lexical);
    EXPECT_EQ(canonical_form(c.type, v), c.canonical) << c.lexical;
    EXPECT_EQ(string_value(c.type, v), c.string) << c.lexical;
  }
}

// The casts of the SPARQL constructor functions, from strings and between
// the numeric, boolean and date types.
TEST(Value, Casts) {
  // Each row names the source type, its lexical form, the target type, and the expected result.
  struct Case {
    Datatype from;
    std::string_view lexical;
    Datatype to;
    const char* result;  // canonical form of the result; nullptr: not castable
  } cases[] = {
      {Datatype::String, "-10.2E3", Datatype::Double, "-1.02E4"},
      {Datatype::String, "+33.3300", Datatype::Float, "3.333E1"},
      {Datatype::String, "+33.3300", Datatype::Decimal, "33.33"},
      {Datatype::String, "0E1", Datatype::Decimal, nullptr},
      {Datatype::String, "1.5", Datatype::Integer, nullptr},
      {Datatype::String, "13", Datatype::Integer, "13"},
      {Datatype::String, " 13\n", Datatype::Integer, "13"},
      {Datatype::String, "true", Datatype::Double, nullptr},
      {Datatype::String, "string", Datatype::Boolean, nullptr},
      {Datatype::String, "1", Datatype::Boolean, "true"},
      {Datatype::String, "2002-10-10T17:00:00Z", Datatype::DateTime, "2002-10-10T17:00:00Z"},
      {Datatype::String, "2002-10-10T17:00:00Z", Datatype::Date, nullptr},
      {Datatype::String, "300", Datatype::Byte, nullptr},
      {Datatype::String, "-5", Datatype::Byte, "-5"},
      {Datatype::String, "http://example.org/ a", Datatype::AnyUri, "http://example.org/ a"},
      {Datatype::Boolean, "true", Datatype::Double, "1.0E0"},
      {Datatype::Boolean, "0", Datatype::Decimal, "0"},
      {Datatype::Boolean, "1", Datatype::Integer, "1"},
      {Datatype::Boolean, "1", Datatype::String, "true"},
      {Datatype::Boolean, "true", Datatype::DateTime, nullptr},
      {Datatype::Integer, "-1", Datatype::Float, "-1.0E0"},
      {Datatype::Integer, "0", Datatype::Boolean, "false"},
      {Datatype::Integer, "1", Datatype::Decimal, "1"},
      {Datatype::Integer, "300", Datatype::UnsignedByte, nullptr},
      {Datatype::Integer, "255", Datatype::UnsignedByte, "255"},
      {Datatype::Integer, "1", Datatype::DateTime, nullptr},
      {Datatype::Decimal, "-2.5", Datatype::Integer, "-2"},
      {Datatype::Decimal, "2.5", Datatype::Double, "2.5E0"},
      {Datatype::Decimal, "0.0", Datatype::Boolean, "false"},
      {Datatype::Decimal, "-1.0", Datatype::String, "-1"},
      {Datatype::Float, "-7.875", Datatype::Integer, "-7"},
      {Datatype::Float, "-7.875", Datatype::Decimal, "-7.875"},
      {Datatype::Float, "1E0", Datatype::String, "1"},
      {Datatype::Double, "NaN", Datatype::Integer, nullptr},
      {Datatype::Double, "INF", Datatype::Decimal, nullptr},
      {Datatype::Double, "NaN", Datatype::Boolean, "false"},
      {Datatype::Double, "1e300", Datatype::Float, "INF"},
      {Datatype::Double, "1e40", Datatype::Integer, "10000000000000000303786028427003666890752"},
      {Datatype::DateTime, "2002-10-10T17:00:00Z", Datatype::Double, nullptr},
      {Datatype::DateTime, "2002-10-10T17:00:00Z", Datatype::Date, "2002-10-10Z"},
      {Datatype::DateTime, "2002-10-10T17:00:00Z", Datatype::Time, "17:00:00Z"},
      {Datatype::DateTime, "2002-10-10T17:00:00Z", Datatype::AnyUri, nullptr},
      {Datatype::Date, "2002-10-10", Datatype::DateTime, "2002-10-10T00:00:00"},
      {Datatype::Time, "17:00:00", Datatype::DateTime, nullptr},
      {Datatype::Duration, "P1Y2M3DT4H", Datatype::YearMonthDuration, "P1Y2M"},
      {Datatype::Duration, "P1Y2M3DT4H", Datatype::DayTimeDuration, "P3DT4H"},
      {Datatype::DayTimeDuration, "P3D", Datatype::Duration, "P3D"},
      {Datatype::Duration, "P1Y", Datatype::Integer, nullptr},
  };
  // The source is parsed first with val, so a bad row text shows up as a parse failure before the
  // cast. From a string, the cast rereads the text as a lexical form of the target after trimming:
  // " 13\n" gives 13, but "1.5" cannot become an integer and "0E1" cannot become a decimal. From a
  // number the cast converts the value, so decimal -2.5 truncates to -2, 1e300 overflows float to
  // INF, and 1e40 becomes the exact integer value of that double. A date gains a midnight with no
  // timezone, a time can't become a dateTime, and a duration keeps only the part its target type
  // allows.
  for (const Case& c : cases) {
    auto result = cast(c.from, val(c.from, c.lexical), c.to);
    std::string label = std::string(c.lexical) + " to " + std::string(datatype_iri(c.to));
    if (c.result == nullptr) {
      EXPECT_FALSE(result.has_value()) << label;
    } else {
      ASSERT_TRUE(result.has_value()) << label;
      EXPECT_EQ(canonical_form(c.to, *result), c.result) << label;
    }
  }
}

// Numbers are compared after widening. A string and an anyURI compare as text, so "b" is after
// "abc". Pairs from different families are unordered, such as a string with an integer, a boolean
// with an integer, a date with a dateTime, or a duration with an integer. P1M against P30D is
// unordered too, while P1D equals PT24H.
TEST(Value, CompareAcrossTypes) {
  struct Case {
    Datatype a_type;
    std::string_view a;
    Datatype b_type;
    std::string_view b;
    PartialOrder expected;
  } cases[] = {
      {Datatype::Byte, "1", Datatype::Decimal, "1.0", Order::Equal},
      {Datatype::Integer, "1", Datatype::Double, "1.0E0", Order::Equal},
      {Datatype::Decimal, "2.5", Datatype::Float, "2", Order::Greater},
      {Datatype::String, "abc", Datatype::String, "abd", Order::Less},
      {Datatype::String, "b", Datatype::AnyUri, "abc", Order::Greater},
      {Datatype::String, "ab", Datatype::String, "abc", Order::Less},
      {Datatype::String, "\xc3\xa9", Datatype::String, "z", Order::Greater},  // é after z
      {Datatype::String, "1", Datatype::Integer, "1", std::nullopt},
      {Datatype::Boolean, "false", Datatype::Boolean, "1", Order::Less},
      {Datatype::Boolean, "1", Datatype::Integer, "1", std::nullopt},
      {Datatype::Date, "2002-10-10", Datatype::DateTime, "2002-10-10T00:00:00", std::nullopt},
      {Datatype::DayTimeDuration, "P1D", Datatype::Duration, "PT24H", Order::Equal},
      {Datatype::YearMonthDuration, "P1M", Datatype::DayTimeDuration, "P30D", std::nullopt},
      {Datatype::Duration, "P1D", Datatype::Integer, "1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_values(c.a_type, val(c.a_type, c.a), c.b_type, val(c.b_type, c.b)),
              c.expected)
        << c.a << " vs " << c.b;
  }
}

// Random values of mixed types: comparison is antisymmetric, and Equal holds
// exactly when the values have the same canonical form within one family.
TEST(Value, ComparisonIsAntisymmetricAndMatchesEquality) {
  // The fixed seed makes the same 300 values on every run, so a failure can be reproduced.
  std::mt19937 rng(1105);
  auto pick = [&rng](std::initializer_list<std::string_view> options) {
    return *(options.begin() + rng() % options.size());
  };
  std::vector<std::pair<Datatype, Value>> values;
  for (int i = 0; i < 300; ++i) {
    // The integer part runs from -3 to 3, so equal values across Integer, Decimal and Double occur
    // often.
    std::string digits = std::to_string(static_cast<int>(rng() % 7) - 3);
    switch (rng() % 6) {
      case 0:
        values.emplace_back(Datatype::Integer, val(Datatype::Integer, digits));
        break;
      case 1:
        values.emplace_back(
            Datatype::Decimal,
            val(Datatype::Decimal, digits + std::string(pick({".0", ".5", ".25", ""}))));
        break;
      case 2:
        values.emplace_back(Datatype::Double,
                            val(Datatype::Double, pick({"NaN", "INF", "-INF", "-0", "2.5E0"})));
        break;
      case 3:
        values.emplace_back(
            Datatype::DateTime,
            val(Datatype::DateTime,
                pick({"2002-10-10T12:00:00Z", "2002-10-10T13:00:00+01:00", "2002-10-10T12:00:00",
                      "2002-10-11T03:00:00", "2002-10-10T00:00:00-05:00"})));
        break;
      case 4:
        values.emplace_back(
            Datatype::Duration,
            val(Datatype::Duration, pick({"P1M", "P30D", "P31D", "P1Y", "P12M", "PT24H", "P1D"})));
        break;
      default:
        values.emplace_back(Datatype::String, val(Datatype::String, pick({"a", "ab", "b", ""})));
        break;
    }
  }
  // Each of the 90000 ordered pairs, including a value with itself, is compared in both
  // directions.
  for (const auto& [ta, a] : values) {
    for (const auto& [tb, b] : values) {
      PartialOrder ab = compare_values(ta, a, tb, b);
      PartialOrder ba = compare_values(tb, b, ta, a);
      // Either both directions are unordered or both are ordered, and when ordered, reverse must
      // turn Less into Greater and Greater into Less.
      ASSERT_EQ(ab.has_value(), ba.has_value());
      if (ab) {
        EXPECT_EQ(*ab, reverse(*ba));
      }
      bool numeric = is_numeric_type(ta) && is_numeric_type(tb);
      // Numeric pairs are left out because 1 and 1.0 are Equal with different canonical text.
      // DateTime and Duration are left out of this check as well. For the remaining same-type
      // values, the string and boolean families, Equal must hold exactly when the canonical texts
      // match.
      if (!numeric && ta == tb && ta != Datatype::DateTime && ta != Datatype::Duration) {
        EXPECT_EQ(ab == Order::Equal, canonical_form(ta, a) == canonical_form(tb, b));
      }
      // NaN is never Equal, so it never reaches this check. Integer 0 against double -0 is Equal
      // and reads back as 0.0 and -0.0, which EXPECT_EQ treats as the same.
      if (numeric && ab == Order::Equal) {
        // Equal numbers read back as the same double.
        EXPECT_EQ(to_double(std::get<Numeric>(a)), to_double(std::get<Numeric>(b)));
      }
    }
  }
}

}  // namespace
}  // namespace rdf::xsd
