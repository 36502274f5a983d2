// xsd:dateTime, xsd:date and xsd:time: XML Schema 1.1 lexical forms, values
// with an optional time-zone offset, canonical forms and the partial order.
//
//   auto a = rdf::xsd::parse_date_time("2024-02-29T24:00:00Z");  // 2024-03-01T00:00:00Z
//   auto b = rdf::xsd::parse_date_time("2024-03-01T10:00:00");   // no time zone
//   rdf::xsd::compare(*a, *b);   // none: b may lie anywhere within 14 hours of 10:00Z
//
// Fields hold the local values as written (after 24:00:00 became 00:00:00 of
// the next day); `timezone` is the offset from UTC in minutes (-840 to 840).
// Years are those of XML Schema 1.1 (year 0 is 1 BCE, a leap year) and must
// fit in 64 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/xsd/decimal.h"
#include "lib/xsd/order.h"

namespace rdf::xsd {

struct DateTime {
  int64_t year = 1970;
  uint8_t month = 1;   // 1 to 12
  uint8_t day = 1;     // 1 to the length of the month
  uint8_t hour = 0;    // 0 to 23
  uint8_t minute = 0;  // 0 to 59
  uint8_t second = 0;  // 0 to 59
  Decimal fraction;    // fraction of the second, in [0, 1)
  std::optional<int16_t> timezone;

  // second + fraction.
  Decimal seconds() const;
};

struct Date {
  int64_t year = 1970;
  uint8_t month = 1;
  uint8_t day = 1;
  std::optional<int16_t> timezone;
};

struct Time {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  Decimal fraction;
  std::optional<int16_t> timezone;

  Decimal seconds() const;
};

// The XML Schema 1.1 lexical forms, exactly (no surrounding spaces):
//   dateTime  -?YYYY-MM-DDThh:mm:ss(.s+)?(zone)?   with 24:00:00 allowed
//   date      -?YYYY-MM-DD(zone)?
//   time      hh:mm:ss(.s+)?(zone)?
// where the year has four or more digits (no leading zero beyond four), the day
// exists in its month and year, and zone is Z or ±hh:mm up to ±14:00.
std::optional<DateTime> parse_date_time(std::string_view text);
std::optional<Date> parse_date(std::string_view text);
std::optional<Time> parse_time(std::string_view text);

// Canonical forms: the fields as held, the fraction without trailing zeros
// (and without '.' when zero), the zone as Z for +00:00, else ±hh:mm.
std::string to_string(const DateTime& value);
std::string to_string(const Date& value);
std::string to_string(const Time& value);
// "", "Z" or "±hh:mm".
std::string timezone_text(std::optional<int16_t> timezone);

// The order of XML Schema: values that both have a zone, or both have none,
// compare on the time line (a date at its first instant, a time on one fixed
// day); when exactly one has a zone, the other is compared both 14 hours
// earlier and 14 hours later, and the outcome is the common one or none.
PartialOrder compare(const DateTime& a, const DateTime& b);
PartialOrder compare(const Date& a, const Date& b);
PartialOrder compare(const Time& a, const Time& b);

// Casts between the three (XPath rules): a date becomes its midnight; a
// dateTime gives its date or its time; the zone is kept.
Date date_of(const DateTime& value);
Time time_of(const DateTime& value);
DateTime date_time_of(const Date& value);

// The UTC dateTime of a count of seconds and nanoseconds since 1970-01-01T00:00:00Z,
// shown in the given zone.
DateTime date_time_from_unix(int64_t seconds, uint32_t nanoseconds, int16_t timezone);

// Days in a month of a (proleptic Gregorian) year.
int days_in_month(int64_t year, int month);
// Days from 1970-01-01 to the given date (negative before it).
__int128 days_from_civil(int64_t year, int month, int day);

}  // namespace rdf::xsd
