// Reading, writing and ordering xsd:duration values.
#include "lib/xsd/duration.h"

#include <array>

#include "lib/xsd/lexical.h"

namespace rdf::xsd {
namespace {

using lexical::is_digit;

// Which designators a duration's lexical form used.
struct DurationParts {
  bool year_month = false;  // Y or M before 'T'
  bool day_time = false;    // D, or anything after 'T'
};

// Every year and month field is added into one month count (years × 12), and every day, hour,
// minute and second field into one seconds count. The flags record which kinds appeared, so the
// derived-type parsers can reject the other kind: "-P1DT1.5S" gives -86401.5 seconds.
std::optional<Duration> parse_any(std::string_view text, DurationParts& parts) {
  size_t i = 0;
  const size_t n = text.size();
  bool negative = i < n && text[i] == '-';
  if (negative) ++i;
  if (i == n || text[i] != 'P') return std::nullopt;
  ++i;

  // Designators in their only allowed order; 'T' separates date and time.
  static constexpr std::array<char, 6> ORDER = {'Y', 'M', 'D', 'H', 'M', 'S'};
  // Seconds per unit for each slot; the year and month entries are never used, because those slots
  // feed the month count.
  static constexpr std::array<int64_t, 6> SECONDS = {0, 0, 86400, 3600, 60, 1};
  size_t next = 0;  // index into ORDER of the first designator still allowed
  bool in_time = false;
  bool time_field = false;
  bool any_field = false;
  Integer months;
  Decimal seconds;
  while (i < n) {
    if (text[i] == 'T') {
      if (in_time) return std::nullopt;
      in_time = true;
      // Moving next to the hour slot makes a later 'M' mean minutes; a second 'T' is rejected.
      next = 3;
      ++i;
      continue;
    }
    size_t begin = i;
    while (i < n && is_digit(text[i])) ++i;
    size_t int_end = i;
    bool has_point = i < n && text[i] == '.';
    if (has_point) {
      ++i;
      while (i < n && is_digit(text[i])) ++i;
    }
    // Rejects a field with no number, a number at the end with no designator, and a lone '.'.
    // Forms like "1.S" and ".5S" still pass.
    if (i == begin || i == n || (has_point && i - begin == 1)) return std::nullopt;
    char designator = text[i++];
    size_t slot = next;
    while (slot < (in_time ? ORDER.size() : 3) && ORDER[slot] != designator) ++slot;
    if (slot == (in_time ? ORDER.size() : 3)) return std::nullopt;
    if (has_point && ORDER[slot] != 'S') return std::nullopt;
    next = slot + 1;
    any_field = true;
    if (in_time) time_field = true;
    if (slot < 2) {
      parts.year_month = true;
      Integer v = Integer::from_digits(text.substr(begin, int_end - begin), false);
      months += slot == 0 ? v * Integer(12) : v;
    } else {
      parts.day_time = true;
      if (has_point) {
        // The fraction is read from the text just before the 'S' (i - 1 excludes the designator).
        seconds = seconds + *Decimal::parse(text.substr(begin, i - 1 - begin));
      } else {
        Integer v = Integer::from_digits(text.substr(begin, int_end - begin), false);
        seconds = seconds + Decimal(v * Integer(SECONDS[slot]));
      }
    }
  }
  // Rejects "P" alone and a 'T' with no field after it, as in "PT" or "P1YT".
  if (!any_field || (in_time && !time_field)) return std::nullopt;
  // The leading sign applies to both counts, which keeps them from having opposite signs.
  if (negative) {
    months = -months;
    seconds = -seconds;
  }
  return Duration{std::move(months), std::move(seconds)};
}

void append_field(std::string& out, const Integer& v, char designator) {
  if (v.is_zero()) return;
  v.append_to(out);
  out += designator;
}

void append_year_month(std::string& out, const Integer& months) {
  // Works on the magnitude, because the sign was already written once before 'P': 14 months give
  // "1Y2M".
  auto [years, rest] = months.abs().floor_div(12);
  append_field(out, years, 'Y');
  append_field(out, Integer(rest), 'M');
}

void append_day_time(std::string& out, const Decimal& seconds) {
  Decimal magnitude = seconds.abs();
  Integer whole = magnitude.floor();
  Decimal fraction = magnitude - Decimal(whole);
  // 90061.5 seconds splits into 1 day and a rest of 3661 plus 0.5, written as "1DT1H1M1.5S"; 'T'
  // is left out when nothing remains below a day.
  auto [days, day_rest] = whole.floor_div(86400);
  append_field(out, days, 'D');
  if (day_rest == 0 && fraction.is_zero()) return;
  out += 'T';
  append_field(out, Integer(day_rest / 3600), 'H');
  append_field(out, Integer(day_rest % 3600 / 60), 'M');
  Decimal secs = Decimal(Integer(day_rest % 60)) + fraction;
  if (!secs.is_zero()) out += secs.to_string() + 'S';
}

// Days from 1970-01-01 to the first day of a month of a year of any size.
Integer days_to_month_start(const Integer& year, int month) {
  // Counts years from March, with an arbitrary-size era, so the leap day falls at the year's end.
  // For 1970-01 the year is 1969, era 4, yoe 369 and doy 306, so doe = 134685 + 92 - 3 + 306 =
  // 135080, and 4 × 146097 + 135080 - 719468 = 0.
  Integer y = month <= 2 ? year - Integer(1) : year;
  auto [era, yoe] = y.floor_div(400);
  int doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * Integer(146097) + Integer(doe - 719468);
}

// Seconds from 1970-01-01T00:00:00Z to reference + duration, where the
// reference is the first day of a month at midnight UTC (so adding months
// never has to pin a day to the end of a shorter month).
Decimal end_point(int64_t ref_year, int ref_month, const Duration& d) {
  // Works in a single month index so that floor_div gives the year and a 0-to-11 month even for
  // negative totals: 1696-09 plus P1M gives index 9, which is October 1696.
  Integer total = Integer(ref_year * 12 + (ref_month - 1)) + d.months;
  auto [year, month_index] = total.floor_div(12);
  Integer days = days_to_month_start(year, static_cast<int>(month_index) + 1);
  return Decimal(days * Integer(86400)) + d.seconds;
}

}  // namespace

std::optional<Duration> parse_duration(std::string_view text) {
  DurationParts parts;
  return parse_any(text, parts);
}

std::optional<Duration> parse_day_time_duration(std::string_view text) {
  DurationParts parts;
  auto d = parse_any(text, parts);
  if (!d || parts.year_month) return std::nullopt;
  return d;
}

std::optional<Duration> parse_year_month_duration(std::string_view text) {
  DurationParts parts;
  auto d = parse_any(text, parts);
  if (!d || parts.day_time) return std::nullopt;
  return d;
}

std::string to_string(const Duration& value) {
  if (value.months.is_zero() && value.seconds.is_zero()) return "PT0S";
  std::string out = value.sign() < 0 ? "-P" : "P";
  append_year_month(out, value.months);
  append_day_time(out, value.seconds);
  return out;
}

std::string year_month_string(const Duration& value) {
  if (value.months.is_zero()) return "P0M";
  std::string out = value.months.sign() < 0 ? "-P" : "P";
  append_year_month(out, value.months);
  return out;
}

std::string day_time_string(const Duration& value) {
  if (value.seconds.is_zero()) return "PT0S";
  std::string out = value.seconds.sign() < 0 ? "-P" : "P";
  append_day_time(out, value.seconds);
  return out;
}

PartialOrder compare(const Duration& a, const Duration& b) {
  // Equal months leave the seconds to decide, and equal seconds leave the months to decide,
  // because more months always reach a later point. Only mixed differences need the four reference
  // points, and the first disagreement makes the durations incomparable.
  if (a.months == b.months) return order_of(a.seconds <=> b.seconds);
  if (a.seconds == b.seconds) return order_of(a.months <=> b.months);
  static constexpr int REFERENCES[4][2] = {{1696, 9}, {1697, 2}, {1903, 3}, {1903, 7}};
  std::optional<Order> common;
  for (const auto& [year, month] : REFERENCES) {
    Order o = order_of(end_point(year, month, a) <=> end_point(year, month, b));
    if (common && *common != o) return std::nullopt;
    common = o;
  }
  return common;
}

Duration timezone_duration(int16_t timezone) {
  // Minutes become seconds and the month count stays zero: -300 gives -18000 seconds.
  return Duration{Integer(), Decimal(Integer(int64_t{timezone} * 60))};
}

}  // namespace rdf::xsd
