// Reading, writing and ordering xsd:dateTime, xsd:date and xsd:time values.
#include "lib/xsd/datetime.h"

#include <charconv>

#include "lib/xsd/lexical.h"

namespace rdf::xsd {
namespace {

// Used to turn a day count into seconds; day counts come from days_from_civil.
constexpr int64_t SECONDS_PER_DAY = 86400;
// The widest zone offset that read_zone_and_end accepts (±14:00), in seconds.
constexpr int64_t FOURTEEN_HOURS = 14 * 3600;

using lexical::is_digit;

// A read position in a lexical form.
struct Cursor {
  std::string_view text;
  size_t pos = 0;

  bool at_end() const { return pos == text.size(); }
  // Advances only on a match, so a failed eat leaves the position for the next test.
  bool eat(char c) {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  // Exactly two digits.
  std::optional<int> two_digits() {
    // Fails when fewer than two characters are left or either is not a digit.
    if (pos + 2 > text.size() || !is_digit(text[pos]) || !is_digit(text[pos + 1])) {
      return std::nullopt;
    }
    int v = (text[pos] - '0') * 10 + (text[pos + 1] - '0');
    pos += 2;
    return v;
  }
};

// Proleptic Gregorian rule; C++'s % makes it hold for negative years too, so -4 and 0 are leap
// years and -100 is not.
bool is_leap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// '-'? four or more digits, without a leading zero beyond four; must fit int64.
std::optional<int64_t> read_year(Cursor& c) {
  bool negative = c.eat('-');
  size_t begin = c.pos;
  while (!c.at_end() && is_digit(c.text[c.pos])) ++c.pos;
  std::string_view digits = c.text.substr(begin, c.pos - begin);
  // "0123" and "12345" pass, "123" and "01234" fail.
  if (digits.size() < 4 || (digits.size() > 4 && digits[0] == '0')) return std::nullopt;
  int64_t year = 0;
  for (char d : digits) {
    // Accumulates the magnitude with overflow checks, so 20 digits past the int64 range fail
    // instead of wrapping.
    if (__builtin_mul_overflow(year, 10, &year) || __builtin_add_overflow(year, d - '0', &year)) {
      return std::nullopt;
    }
  }
  return negative ? -year : year;
}

// "YYYY-MM-DD"; the day must exist.
bool read_date(Cursor& c, int64_t& year, uint8_t& month, uint8_t& day) {
  auto y = read_year(c);
  if (!y || !c.eat('-')) return false;
  year = *y;
  auto m = c.two_digits();
  if (!m || *m < 1 || *m > 12 || !c.eat('-')) return false;
  auto d = c.two_digits();
  // Checked against the parsed year, so 2023-02-29 fails and 2024-02-29 passes.
  if (!d || *d < 1 || *d > days_in_month(year, *m)) return false;
  month = static_cast<uint8_t>(*m);
  day = static_cast<uint8_t>(*d);
  return true;
}

// "hh:mm:ss(.s+)?"; 24:00:00 (with an all-zero fraction) sets end_of_day.
bool read_clock(Cursor& c, uint8_t& hour, uint8_t& minute, uint8_t& second, Decimal& fraction,
                bool& end_of_day) {
  auto h = c.two_digits();
  if (!h || !c.eat(':')) return false;
  auto m = c.two_digits();
  if (!m || !c.eat(':')) return false;
  auto s = c.two_digits();
  // The hour is checked only after the fraction is read, because 24 is allowed when the rest is
  // all zero.
  if (!s || *m > 59 || *s > 59) return false;
  fraction = Decimal();
  if (c.eat('.')) {
    size_t begin = c.pos;
    while (!c.at_end() && is_digit(c.text[c.pos])) ++c.pos;
    std::string_view digits = c.text.substr(begin, c.pos - begin);
    if (digits.empty()) return false;
    // The fraction keeps every digit with its count as the scale: ".250" passes 250 and 3.
    fraction = Decimal::from_parts(Integer::from_digits(digits, false),
                                   static_cast<uint32_t>(digits.size()));
  }
  end_of_day = *h == 24;
  if (*h > 24 || (end_of_day && (*m != 0 || *s != 0 || !fraction.is_zero()))) return false;
  // Hour 24 is stored as 0; only parse_date_time moves the date on, while parse_time keeps
  // 00:00:00.
  hour = end_of_day ? 0 : static_cast<uint8_t>(*h);
  minute = static_cast<uint8_t>(*m);
  second = static_cast<uint8_t>(*s);
  return true;
}

// An optional zone, then the end of the text.
bool read_zone_and_end(Cursor& c, std::optional<int16_t>& timezone) {
  // No zone designator leaves timezone empty, which later comparisons treat as unzoned.
  timezone.reset();
  if (c.eat('Z')) {
    timezone = 0;
  } else if (!c.at_end() && (c.text[c.pos] == '+' || c.text[c.pos] == '-')) {
    bool negative = c.text[c.pos] == '-';
    ++c.pos;
    auto h = c.two_digits();
    if (!h || !c.eat(':')) return false;
    auto m = c.two_digits();
    // Offsets run from -14:00 to +14:00; "+14:30" and "+15:00" fail.
    if (!m || *m > 59 || *h > 14 || (*h == 14 && *m != 0)) return false;
    int minutes = *h * 60 + *m;
    // Stored in minutes: "-05:30" gives -330.
    timezone = static_cast<int16_t>(negative ? -minutes : minutes);
  }
  // Anything left after the zone, such as a second zone, fails the parse.
  return c.at_end();
}

// The day after year-month-day; false when the year overflows.
bool next_day(int64_t& year, uint8_t& month, uint8_t& day) {
  if (day < days_in_month(year, month)) {
    ++day;
    return true;
  }
  day = 1;
  if (month < 12) {
    ++month;
    return true;
  }
  month = 1;
  // December 31 rolls to January 1 of the next year; false only when year is already the int64
  // maximum.
  return !__builtin_add_overflow(year, 1, &year);
}

void append_two(std::string& out, int v) {
  out += static_cast<char>('0' + v / 10);
  out += static_cast<char>('0' + v % 10);
}

void append_year(std::string& out, int64_t year) {
  if (year < 0) out += '-';
  // Built from the magnitude, so the sign is written once and the digits are padded to four: -5
  // gives "-0005".
  std::string digits = Integer(year).abs().to_string();
  if (digits.size() < 4) out.append(4 - digits.size(), '0');
  out += digits;
}

void append_date(std::string& out, int64_t year, int month, int day) {
  append_year(out, year);
  out += '-';
  append_two(out, month);
  out += '-';
  append_two(out, day);
}

void append_clock(std::string& out, int hour, int minute, int second, const Decimal& fraction) {
  append_two(out, hour);
  out += ':';
  append_two(out, minute);
  out += ':';
  append_two(out, second);
  if (!fraction.is_zero()) out += fraction.to_string().substr(1);  // "0.25" → ".25"
}

// A point on the time line: whole seconds since 1970-01-01T00:00:00Z plus a
// fraction of a second.
struct Instant {
  // Wide enough for an int64 year times 365 days times 86400 seconds, which int64 cannot hold.
  __int128 seconds;
  // Not owned: it points into the value the instant was made from, which must outlive it.
  const Decimal* fraction;
};

Order order_instants(const Instant& a, const Instant& b) {
  if (a.seconds != b.seconds) return a.seconds < b.seconds ? Order::Less : Order::Greater;
  return order_of(*a.fraction <=> *b.fraction);
}

PartialOrder compare_instants(Instant a, bool a_zoned, Instant b, bool b_zoned) {
  // Both zoned or both unzoned: a plain comparison of seconds, then fraction.
  if (a_zoned == b_zoned) return order_instants(a, b);
  // The value without a zone lies anywhere from 14 hours before to 14 hours
  // after its UTC reading.
  Instant& loose = a_zoned ? b : a;
  // a and b are copies, so shifting the unzoned one leaves the caller's values alone; it is tried
  // at 14 hours before and after its UTC reading.
  loose.seconds -= FOURTEEN_HOURS;
  Order early = order_instants(a, b);
  loose.seconds += 2 * FOURTEEN_HOURS;
  Order late = order_instants(a, b);
  // Example: unzoned 12:00 against 12:00Z is Less at 14 hours before and Greater at 14 hours
  // after, so the order is undetermined.
  if (early != late) return std::nullopt;
  return early;
}

__int128 clock_seconds(int hour, int minute, int second, std::optional<int16_t> timezone) {
  // Subtracts the zone to get UTC: 10:00:00+02:00 gives 36000 - 7200 = 28800, which is 08:00:00Z.
  return hour * 3600 + minute * 60 + second - int64_t{timezone.value_or(0)} * 60;
}

Instant instant_of(const DateTime& v) {
  return {days_from_civil(v.year, v.month, v.day) * SECONDS_PER_DAY +
              clock_seconds(v.hour, v.minute, v.second, v.timezone),
          &v.fraction};
}

}  // namespace

int days_in_month(int64_t year, int month) {
  static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12, as read_date ensures, or DAYS is read out of range.
  return month == 2 && is_leap(year) ? 29 : DAYS[month - 1];
}

__int128 days_from_civil(int64_t year, int month, int day) {
  // Counts from March so that February's leap day ends the year; January and February belong to
  // the year before.
  __int128 y = __int128{year} - (month <= 2 ? 1 : 0);
  // Rounds toward minus infinity for negative years, giving 400-year eras of 146097 days each.
  __int128 era = (y >= 0 ? y : y - 399) / 400;
  __int128 yoe = y - era * 400;
  int doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  __int128 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The offset makes 1970-01-01 day 0; 2000-03-01 gives era 5, yoe 0, doy 0, so 730485 - 719468 =
  // 11017.
  return era * 146097 + doe - 719468;
}

Decimal DateTime::seconds() const { return Decimal(Integer(second)) + fraction; }
Decimal Time::seconds() const { return Decimal(Integer(second)) + fraction; }

std::optional<DateTime> parse_date_time(std::string_view text) {
  Cursor c{text};
  DateTime v;
  bool end_of_day = false;
  if (!read_date(c, v.year, v.month, v.day) || !c.eat('T') ||
      !read_clock(c, v.hour, v.minute, v.second, v.fraction, end_of_day) ||
      !read_zone_and_end(c, v.timezone)) {
    return std::nullopt;
  }
  // 2024-12-31T24:00:00 becomes 2025-01-01T00:00:00.
  if (end_of_day && !next_day(v.year, v.month, v.day)) return std::nullopt;
  return v;
}

std::optional<Date> parse_date(std::string_view text) {
  Cursor c{text};
  Date v;
  if (!read_date(c, v.year, v.month, v.day) || !read_zone_and_end(c, v.timezone)) {
    return std::nullopt;
  }
  return v;
}

std::optional<Time> parse_time(std::string_view text) {
  Cursor c{text};
  Time v;
  bool end_of_day = false;
  if (!read_clock(c, v.hour, v.minute, v.second, v.fraction, end_of_day) ||
      !read_zone_and_end(c, v.timezone)) {
    return std::nullopt;
  }
  // end_of_day is read but not used: "24:00:00" gives the same value as "00:00:00".
  return v;
}

std::string timezone_text(std::optional<int16_t> timezone) {
  // An unzoned value writes no zone text.
  if (!timezone) return "";
  if (*timezone == 0) return "Z";
  std::string out(1, *timezone < 0 ? '-' : '+');
  // -330 is written as "-05:30".
  int minutes = *timezone < 0 ? -*timezone : *timezone;
  append_two(out, minutes / 60);
  out += ':';
  append_two(out, minutes % 60);
  return out;
}

std::string to_string(const DateTime& v) {
  std::string out;
  append_date(out, v.year, v.month, v.day);
  out += 'T';
  append_clock(out, v.hour, v.minute, v.second, v.fraction);
  out += timezone_text(v.timezone);
  return out;
}

std::string to_string(const Date& v) {
  std::string out;
  append_date(out, v.year, v.month, v.day);
  out += timezone_text(v.timezone);
  return out;
}

std::string to_string(const Time& v) {
  std::string out;
  append_clock(out, v.hour, v.minute, v.second, v.fraction);
  out += timezone_text(v.timezone);
  return out;
}

PartialOrder compare(const DateTime& a, const DateTime& b) {
  return compare_instants(instant_of(a), a.timezone.has_value(), instant_of(b),
                          b.timezone.has_value());
}

PartialOrder compare(const Date& a, const Date& b) {
  // Dates are compared as their midnight, with a zero fraction that is static so the Instant's
  // pointer stays valid after the lambda returns.
  static const Decimal ZERO;
  auto instant = [](const Date& v) {
    return Instant{days_from_civil(v.year, v.month, v.day) * SECONDS_PER_DAY -
                       int64_t{v.timezone.value_or(0)} * 60,
                   &ZERO};
  };
  return compare_instants(instant(a), a.timezone.has_value(), instant(b), b.timezone.has_value());
}

PartialOrder compare(const Time& a, const Time& b) {
  // Times are placed on one reference day, so that a zone may move them
  // across midnight without wrapping around.
  static const __int128 REFERENCE_DAY = days_from_civil(1972, 12, 31) * SECONDS_PER_DAY;
  auto instant = [](const Time& v) {
    return Instant{REFERENCE_DAY + clock_seconds(v.hour, v.minute, v.second, v.timezone),
                   &v.fraction};
  };
  return compare_instants(instant(a), a.timezone.has_value(), instant(b), b.timezone.has_value());
}

// Keeps the zone, so the date still compares as zoned.
Date date_of(const DateTime& v) { return Date{v.year, v.month, v.day, v.timezone}; }

Time time_of(const DateTime& v) { return Time{v.hour, v.minute, v.second, v.fraction, v.timezone}; }

// Only the date and zone are copied; the clock fields keep whatever DateTime defaults to.
DateTime date_time_of(const Date& v) {
  DateTime out;
  out.year = v.year;
  out.month = v.month;
  out.day = v.day;
  out.timezone = v.timezone;
  return out;
}

DateTime date_time_from_unix(int64_t seconds, uint32_t nanoseconds, int16_t timezone) {
  // Moves from UTC to local clock time: one hour past the epoch with zone +60 gives local 7200.
  __int128 local = __int128{seconds} + int64_t{timezone} * 60;
  __int128 days = local / SECONDS_PER_DAY;
  __int128 rest = local % SECONDS_PER_DAY;
  // Makes the split a floor: -1 second gives day -1 and rest 86399, which is 1969-12-31T23:59:59.
  if (rest < 0) {
    rest += SECONDS_PER_DAY;
    --days;
  }
  // Inverse of days_from_civil.
  __int128 z = days + 719468;
  __int128 era = (z >= 0 ? z : z - 146096) / 146097;
  __int128 doe = z - era * 146097;
  __int128 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  __int128 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  __int128 mp = (5 * doy + 2) / 153;
  DateTime out;
  out.day = static_cast<uint8_t>(doy - (153 * mp + 2) / 5 + 1);
  out.month = static_cast<uint8_t>(mp < 10 ? mp + 3 : mp - 9);
  // Months from March on were counted in yoe's year; January and February belong to the next one.
  out.year = static_cast<int64_t>(yoe + era * 400 + (out.month <= 2 ? 1 : 0));
  out.hour = static_cast<uint8_t>(rest / 3600);
  out.minute = static_cast<uint8_t>(rest / 60 % 60);
  out.second = static_cast<uint8_t>(rest % 60);
  // Nanoseconds beyond 999999999 wrap around, and the fraction is read with nine decimal places.
  out.fraction = Decimal::from_parts(Integer(nanoseconds % 1000000000u), 9);
  out.timezone = timezone;
  return out;
}

}  // namespace rdf::xsd
