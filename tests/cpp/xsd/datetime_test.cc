// xsd:dateTime, xsd:date, xsd:time: lexical forms, canonical forms, time
// zones and the 14-hour rule of the partial order.
#include "lib/xsd/datetime.h"

#include <gtest/gtest.h>

#include "tests/cpp/xsd/lexical_cases.h"

namespace rdf::xsd {
namespace {

// On a parse failure this marks the test failed and returns a default DateTime, so the comparison
// loop keeps going.
DateTime dt(std::string_view text) {
  auto v = parse_date_time(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(DateTime{});
}

TEST(DateTime, LexicalForms) {
  // Each pair is an input and its canonical text, with nullptr where the parser must refuse.
  // +00:00 and -00:00 both become Z, trailing fraction zeros are dropped (".000" entirely), and
  // 24:00:00 rolls into the next day.
  const LexicalCase cases[] = {
      {"2002-10-10T17:00:00Z", "2002-10-10T17:00:00Z"},
      {"2002-10-10T17:00:00+00:00", "2002-10-10T17:00:00Z"},
      {"2002-10-10T17:00:00-00:00", "2002-10-10T17:00:00Z"},
      {"2011-01-10T14:45:13.815-05:00", "2011-01-10T14:45:13.815-05:00"},
      {"2011-01-10T14:45:13.8150", "2011-01-10T14:45:13.815"},
      {"2011-01-10T14:45:13.000", "2011-01-10T14:45:13"},
      {"2011-01-10T14:45:13.000000000000000000000000001Z",
       "2011-01-10T14:45:13.000000000000000000000000001Z"},
      {"2024-02-29T00:00:00", "2024-02-29T00:00:00"},
      {"2000-02-29T00:00:00", "2000-02-29T00:00:00"},
      {"0000-01-01T00:00:00", "0000-01-01T00:00:00"},  // year zero (1 BCE)
      {"-0001-12-31T23:59:59", "-0001-12-31T23:59:59"},
      {"12345-06-07T08:09:10+14:00", "12345-06-07T08:09:10+14:00"},
      {"2002-10-10T12:00:00-14:00", "2002-10-10T12:00:00-14:00"},
      {"2002-10-10T12:00:00+13:59", "2002-10-10T12:00:00+13:59"},
      // 24:00:00 is the first instant of the next day.
      {"1999-12-31T24:00:00Z", "2000-01-01T00:00:00Z"},
      {"2024-02-28T24:00:00.000", "2024-02-29T00:00:00"},
      {"2023-02-28T24:00:00", "2023-03-01T00:00:00"},
      {"", nullptr},
      {"2002-10-10", nullptr},
      {"2002-10-10T17:00", nullptr},
      {"2002-10-10 17:00:00", nullptr},
      {"2002-10-10t17:00:00", nullptr},
      {"02-10-10T17:00:00", nullptr},
      {"02002-10-10T17:00:00", nullptr},  // leading zero beyond four digits
      {"+2002-10-10T17:00:00", nullptr},
      {"2002-1-10T17:00:00", nullptr},
      {"2002-13-10T17:00:00", nullptr},
      {"2002-00-10T17:00:00", nullptr},
      {"2002-10-32T17:00:00", nullptr},
      {"2002-04-31T17:00:00", nullptr},
      {"2023-02-29T00:00:00", nullptr},
      {"1900-02-29T00:00:00", nullptr},
      {"2002-10-10T25:00:00", nullptr},
      {"2002-10-10T24:00:01", nullptr},
      {"2002-10-10T24:00:00.5", nullptr},
      {"2002-10-10T23:60:00", nullptr},
      {"2002-10-10T23:59:60", nullptr},
      {"2002-10-10T17:00:00.", nullptr},
      {"2002-10-10T17:00:00z", nullptr},
      {"2002-10-10T17:00:00+14:01", nullptr},
      {"2002-10-10T17:00:00+15:00", nullptr},
      {"2002-10-10T17:00:00+05", nullptr},
      {"2002-10-10T17:00:00+0500", nullptr},
      {"2002-10-10T17:00:00+05:60", nullptr},
      {"2002-10-10T17:00:00Z ", nullptr},
      {" 2002-10-10T17:00:00Z", nullptr},
      {"99999999999999999999-01-01T00:00:00", nullptr},  // beyond 64-bit years
  };
  // The lambda prints each parsed value so it can be matched against the canonical column.
  expect_lexical_cases(cases, parse_date_time, [](const DateTime& v) { return to_string(v); });
}

TEST(Date, LexicalForms) {
  // A date keeps its zone in canonical form, and negative years keep four digits ("-0044").
  EXPECT_EQ(to_string(*parse_date("2002-10-10")), "2002-10-10");
  EXPECT_EQ(to_string(*parse_date("2002-10-10+05:30")), "2002-10-10+05:30");
  EXPECT_EQ(to_string(*parse_date("-0044-03-15Z")), "-0044-03-15Z");
  // Refused: a time part, a missing day, 30 February, trailing space, a zone beyond ±14:00, and
  // digits without hyphens.
  for (std::string_view bad : {"2002-10-10T00:00:00", "2002-10", "2002-02-30", "2002-10-10 ",
                               "2002-10-10+14:30", "20021010"}) {
    EXPECT_FALSE(parse_date(bad).has_value()) << bad;
  }
}

TEST(Time, LexicalForms) {
  EXPECT_EQ(to_string(*parse_time("13:20:00")), "13:20:00");
  // Trailing zeros of the fraction go (".5000" becomes ".5"), and 24:00:00 prints as 00:00:00 with
  // its zone.
  EXPECT_EQ(to_string(*parse_time("13:20:30.5000-05:00")), "13:20:30.5-05:00");
  EXPECT_EQ(to_string(*parse_time("24:00:00Z")), "00:00:00Z");
  for (std::string_view bad :
       {"13:20", "1:20:00", "13:20:00.", "24:00:01", "13:60:00", "T13:20:00", "13:20:00 Z"}) {
    EXPECT_FALSE(parse_time(bad).has_value()) << bad;
  }
}

// compare returns nullopt when the order cannot be decided. Trace of one case: 00:00+14:00 on 10
// October is 10:00Z on 9 October, hence Equal.
TEST(DateTime, OrderWithZones) {
  struct Case {
    std::string_view a, b;
    PartialOrder expected;
  } cases[] = {
      {"2002-10-10T12:00:00Z", "2002-10-10T13:00:00+01:00", Order::Equal},
      {"2002-10-10T12:00:00-05:00", "2002-10-10T17:00:00Z", Order::Equal},
      {"2002-10-10T12:00:00Z", "2002-10-10T12:00:00.0000000000000000000001Z", Order::Less},
      {"2002-10-10T00:00:00+14:00", "2002-10-09T10:00:00Z", Order::Equal},
      {"2002-10-10T00:00:00", "2002-10-10T00:00:00", Order::Equal},
      {"2002-10-10T00:00:00", "2002-10-10T00:00:01", Order::Less},
      {"1999-12-31T24:00:00Z", "2000-01-01T00:00:00Z", Order::Equal},
      {"-0001-12-31T23:59:59Z", "0000-01-01T00:00:00Z", Order::Less},
      {"0000-03-01T00:00:00Z", "0000-02-29T00:00:00Z", Order::Greater},
      // One value without a zone: it stands for any instant within 14 hours.
      {"2002-10-10T12:00:00Z", "2002-10-10T22:00:00", std::nullopt},
      {"2002-10-10T12:00:00Z", "2002-10-11T03:00:00", Order::Less},
      {"2002-10-11T03:00:00", "2002-10-10T12:00:00Z", Order::Greater},
      {"2002-10-10T12:00:00Z", "2002-10-09T21:00:00", Order::Greater},
      {"2002-10-10T12:00:00Z", "2002-10-10T12:00:00", std::nullopt},
      // Exactly 14 hours apart is still undecided: the unzoned value may be
      // the same instant.
      {"2002-10-10T12:00:00Z", "2002-10-11T02:00:00", std::nullopt},
      {"2002-10-10T12:00:00Z", "2002-10-11T02:00:00.001", Order::Less},
      {"2002-10-10T12:00:00+05:00", "2002-10-10T21:00:01", Order::Less},
  };
  // Each case is checked in the order given, with no check of the reversed pair except where it is
  // listed.
  for (const Case& c : cases) {
    EXPECT_EQ(compare(dt(c.a), dt(c.b)), c.expected) << c.a << " vs " << c.b;
  }
}

TEST(Date, OrderWithZones) {
  // Dates are compared by their first instant. Trace: 10 October at -11:00 starts at 11:00Z, after
  // 9 October 11:00Z.
  auto d = [](std::string_view t) { return *parse_date(t); };
  EXPECT_EQ(compare(d("2002-10-10"), d("2002-10-11")), Order::Less);
  EXPECT_EQ(compare(d("2002-10-10Z"), d("2002-10-10+00:00")), Order::Equal);
  // The first instant of 10 October at +13:00 is 9 October 11:00Z.
  EXPECT_EQ(compare(d("2002-10-10+13:00"), d("2002-10-09Z")), Order::Greater);
  EXPECT_EQ(compare(d("2002-10-10+13:00"), d("2002-10-10-11:00")), Order::Less);
  // The unzoned date's first instant may lie anywhere from 14 hours before to 14 hours after
  // midnight UTC, so it overlaps midnight Z. By contrast, 12 October's earliest start, 11 October
  // 10:00Z, is after 10 October 00:00Z.
  EXPECT_EQ(compare(d("2002-10-10Z"), d("2002-10-10")), std::nullopt);
  EXPECT_EQ(compare(d("2002-10-10Z"), d("2002-10-12")), Order::Less);
}

TEST(Time, OrderAcrossMidnight) {
  auto t = [](std::string_view s) { return *parse_time(s); };
  EXPECT_EQ(compare(t("12:00:00"), t("12:00:00.000")), Order::Equal);
  EXPECT_EQ(compare(t("13:00:00+01:00"), t("12:00:00Z")), Order::Equal);
  // 23:00-05:00 is 04:00Z of the next day on the reference day.
  EXPECT_EQ(compare(t("23:00:00-05:00"), t("01:00:00Z")), Order::Greater);
  // 01:00+02:00 is 23:00Z on the previous reference day, so it is before 23:30Z.
  EXPECT_EQ(compare(t("01:00:00+02:00"), t("23:30:00Z")), Order::Less);
  // 24:00:00 becomes 00:00:00 for a time, so the two are Equal.
  EXPECT_EQ(compare(t("00:00:00"), t("24:00:00")), Order::Equal);
  // An unzoned 08:00 covers 18:00Z of the day before through 22:00Z, a span that contains 12:00Z.
  EXPECT_EQ(compare(t("12:00:00Z"), t("08:00:00")), std::nullopt);
}

// date_of and time_of keep the zone, and date_time_of adds midnight to a date.
TEST(DateTime, CastsAndUnixTime) {
  DateTime v = dt("2011-01-10T14:45:13.815-05:00");
  EXPECT_EQ(to_string(date_of(v)), "2011-01-10-05:00");
  EXPECT_EQ(to_string(time_of(v)), "14:45:13.815-05:00");
  EXPECT_EQ(to_string(date_time_of(*parse_date("2011-01-10Z"))), "2011-01-10T00:00:00Z");
  EXPECT_EQ(v.seconds().to_string(), "13.815");
  EXPECT_EQ(timezone_text(v.timezone), "-05:00");
  EXPECT_EQ(timezone_text(std::nullopt), "");
  // The arguments are seconds, nanoseconds and a zone offset in minutes, so 60 is +01:00.
  EXPECT_EQ(to_string(date_time_from_unix(0, 0, 0)), "1970-01-01T00:00:00Z");
  // 951782400 / 86400 = 11016 days, the day before day 11017 (2000-03-01), so it is 29 February.
  // The 500000000 ns become .5.
  EXPECT_EQ(to_string(date_time_from_unix(951782400, 500000000, 0)), "2000-02-29T00:00:00.5Z");
  // -1 s is 1969-12-31T23:59:59Z; shown at +60 minutes, it becomes 00:59:59 on 1 January.
  EXPECT_EQ(to_string(date_time_from_unix(-1, 0, 60)), "1970-01-01T00:59:59+01:00");
  EXPECT_EQ(to_string(date_time_from_unix(1294688713, 815000000, -300)),
            "2011-01-10T14:45:13.815-05:00");
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
  // Two days from 28 February to 1 March means 29 February exists in year 0.
  EXPECT_EQ(days_from_civil(0, 3, 1) - days_from_civil(0, 2, 28), 2);  // year 0 is leap
}

}  // namespace
}  // namespace rdf::xsd
