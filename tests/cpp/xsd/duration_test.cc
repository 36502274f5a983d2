// xsd:duration and its derived types: lexical forms, canonical forms and the
// partial order through the four reference dateTimes.
#include "lib/xsd/duration.h"

#include <gtest/gtest.h>

#include "tests/cpp/xsd/lexical_cases.h"

namespace rdf::xsd {
namespace {

// Parses a duration the test expects to be valid. A failure is recorded with its text, and an
// empty Duration{} is returned so later checks still run.
Duration du(std::string_view text) {
  auto v = parse_duration(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(Duration{});
}

// The canonical form carries months into years and seconds into minutes, hours and days (PT36H →
// P1DT12H, PT86400S → P1D), and writes any zero duration as unsigned PT0S. Parts must follow Y M D
// T H M S order, each at most once, and a T must be followed by a time part. Only seconds take a
// fraction, only upper-case letters are accepted, and numbers are unbounded, so a twenty-digit
// year passes.
TEST(Duration, LexicalForms) {
  const LexicalCase cases[] = {
      {"P1Y", "P1Y"},
      {"P12M", "P1Y"},
      {"P13M", "P1Y1M"},
      {"P1Y2M3DT4H5M6.7S", "P1Y2M3DT4H5M6.7S"},
      {"-P1Y", "-P1Y"},
      {"PT36H", "P1DT12H"},
      {"PT0S", "PT0S"},
      {"P0D", "PT0S"},
      {"-P0Y", "PT0S"},
      {"PT1.5S", "PT1.5S"},
      {"PT.5S", "PT0.5S"},
      {"PT1.S", "PT1S"},
      {"PT1.000S", "PT1S"},
      {"PT61M", "PT1H1M"},
      {"PT86400S", "P1D"},
      {"P1DT", nullptr},
      {"P99999999999999999999Y", "P99999999999999999999Y"},
      {"PT0.000000000000000000000001S", "PT0.000000000000000000000001S"},
      {"P", nullptr},
      {"PT", nullptr},
      {"-P", nullptr},
      {"1Y", nullptr},
      {"P-1Y", nullptr},
      {"+P1Y", nullptr},
      {"P1M1Y", nullptr},
      {"P1Y1Y", nullptr},
      {"P1H", nullptr},
      {"PT1D", nullptr},
      {"PT1Y", nullptr},
      {"P1.5Y", nullptr},
      {"P1.5D", nullptr},
      {"PT1.5M", nullptr},
      {"PT.S", nullptr},
      {"PTT1S", nullptr},
      {"PT1S1M", nullptr},
      {"P1YT", nullptr},
      {"p1Y", nullptr},
      {"P1y", nullptr},
      {"P 1Y", nullptr},
      {"P1Y ", nullptr},
  };
  // expect_lexical_cases runs parse_duration on each case and compares the canonical text produced
  // by the free to_string.
  expect_lexical_cases(cases, parse_duration, [](const Duration& v) { return to_string(v); });
}

// The day-time parser refuses year and month parts, and the year-month parser refuses day and time
// parts. Each derived string form prints only its own fields, so a zero year-month value reads P0M
// while a zero day-time value reads PT0S. timezone_duration takes minutes: -300 gives -PT5H.
TEST(Duration, DerivedTypes) {
  EXPECT_TRUE(parse_day_time_duration("P1DT2H").has_value());
  EXPECT_TRUE(parse_day_time_duration("-PT5H").has_value());
  EXPECT_FALSE(parse_day_time_duration("P1M").has_value());
  EXPECT_FALSE(parse_day_time_duration("P1Y1D").has_value());
  EXPECT_TRUE(parse_year_month_duration("P1Y2M").has_value());
  EXPECT_FALSE(parse_year_month_duration("P1Y2D").has_value());
  EXPECT_FALSE(parse_year_month_duration("PT1H").has_value());
  EXPECT_EQ(year_month_string(du("P0Y")), "P0M");
  EXPECT_EQ(year_month_string(du("-P14M")), "-P1Y2M");
  EXPECT_EQ(day_time_string(du("PT0S")), "PT0S");
  EXPECT_EQ(day_time_string(du("-PT90M")), "-PT1H30M");
  EXPECT_EQ(day_time_string(timezone_duration(-300)), "-PT5H");
  EXPECT_EQ(day_time_string(timezone_duration(0)), "PT0S");
}

// Month and day parts compare only when every reference dateTime agrees. A month spans 28 to 31
// days and a year 365 or 366, so P1M against 28 to 31 days is unordered (nullopt), while 27 or 32
// days decides it. Five months span 150 to 153 days. At huge sizes the 400-year cycle gives an
// exact count: 10^20 years = 2.5·10^17 × 146097 days = 36524250000000000000000 days.
TEST(Duration, PartialOrder) {
  struct Case {
    std::string_view a, b;
    PartialOrder expected;
  } cases[] = {
      {"P1Y", "P12M", Order::Equal},
      {"P1D", "PT24H", Order::Equal},
      {"PT1M", "PT60S", Order::Equal},
      {"P0D", "-PT0S", Order::Equal},
      {"P1M", "P30D", std::nullopt},
      // A month is 28 to 31 days.
      {"P1M", "P27D", Order::Greater},
      {"P1M", "P28D", std::nullopt},
      {"P1M", "P31D", std::nullopt},
      {"P1M", "P32D", Order::Less},
      {"P1Y", "P364D", Order::Greater},
      {"P1Y", "P365D", std::nullopt},
      {"P1Y", "P366D", std::nullopt},
      {"P1Y", "P367D", Order::Less},
      {"P5M", "P149D", Order::Greater},
      {"P5M", "P150D", std::nullopt},
      {"P5M", "P153D", std::nullopt},
      {"P5M", "P154D", Order::Less},
      {"-P1M", "-P27D", Order::Less},
      {"-P1M", "P0D", Order::Less},
      {"P1Y", "P1YT0.000000000000000000001S", Order::Less},
      // 400 Gregorian years always have 146097 days.
      {"P400Y", "P146097D", Order::Equal},
      {"P1YT1S", "P1Y", Order::Greater},
      {"P99999999999999999999Y", "P100000000000000000000Y", Order::Less},
      {"P100000000000000000000Y", "P36524250000000000000000D", Order::Equal},
      {"P100000000000000000000Y", "P36524250000000000000001D", Order::Less},
      {"P100000000000000000001Y", "P36524250000000000000365D", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare(du(c.a), du(c.b)), c.expected) << c.a << " vs " << c.b;
    PartialOrder reversed = compare(du(c.b), du(c.a));
    // Swapping the operands must flip a known order through reverse, and an unordered pair must
    // stay unordered both ways.
    EXPECT_EQ(reversed, c.expected ? PartialOrder(reverse(*c.expected)) : std::nullopt)
        << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace rdf::xsd
