// xsd:duration and its two derived types: values (months and seconds),
// canonical forms and the partial order of XML Schema.
//
//   auto m = rdf::xsd::parse_duration("P1M");
//   auto d = rdf::xsd::parse_duration("P30D");
//   rdf::xsd::compare(*m, *d);   // none: a month is 28 to 31 days
//   rdf::xsd::compare(*rdf::xsd::parse_duration("P1Y"), *rdf::xsd::parse_duration("P12M"));  //
//   Equal
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/xsd/decimal.h"
#include "lib/xsd/integer.h"
#include "lib/xsd/order.h"

namespace rdf::xsd {

// A duration value: a count of months and a count of seconds, never of
// opposite signs. Equal values have equal fields (P1Y = P12M, P1D = PT24H).
struct Duration {
  Integer months;
  Decimal seconds;

  int sign() const { return months.sign() != 0 ? months.sign() : seconds.sign(); }
  friend bool operator==(const Duration&, const Duration&) = default;
};

// The XML Schema 1.1 lexical form: '-'? 'P' with years, months and days
// ("nY", "nM", "nD", in that order, each optional) and, after 'T', hours,
// minutes and seconds ("nH", "nM", "n.nS"); at least one field in all and at
// least one after a 'T'. Numbers are unsigned and of any size; only seconds
// may have a fraction.
std::optional<Duration> parse_duration(std::string_view text);
// The same form limited to days, hours, minutes and seconds (xsd:dayTimeDuration).
std::optional<Duration> parse_day_time_duration(std::string_view text);
// The same form limited to years and months (xsd:yearMonthDuration).
std::optional<Duration> parse_year_month_duration(std::string_view text);

// Canonical form: months as years and months, seconds as days, hours, minutes
// and seconds, zero fields left out; a zero duration is "PT0S".
std::string to_string(const Duration& value);
// Canonical form of an xsd:yearMonthDuration (its seconds are ignored); zero is "P0M".
std::string year_month_string(const Duration& value);
// Canonical form of an xsd:dayTimeDuration (its months are ignored); zero is "PT0S".
std::string day_time_string(const Duration& value);

// The order of XML Schema: a duration is below another when added to each of
// the dateTimes 1696-09-01T00:00:00Z, 1697-02-01T00:00:00Z,
// 1903-03-01T00:00:00Z and 1903-07-01T00:00:00Z it gives an earlier result;
// when the four results disagree the durations are incomparable.
PartialOrder compare(const Duration& a, const Duration& b);

// The time-zone offset in minutes as an xsd:dayTimeDuration value.
Duration timezone_duration(int16_t timezone);

}  // namespace rdf::xsd
