// compare_literals over every pair of value kinds, and a randomised check that
// the order is antisymmetric, reflexive and exact where the kinds allow.
#include "src/datatypes/compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>

#include "lib/xsd/decimal.h"
#include "src/store/term_export.h"
#include "tests/cpp/datatypes/literal_store.h"

namespace shacl {
namespace {

// The four outcomes a comparison can have. NONE is the empty PartialOrder: the two literals are
// not comparable, as with unlike kinds, invalid forms, NaN or an undecided time-zone gap.
constexpr PartialOrder LESS = Order::Less;
constexpr PartialOrder EQUAL = Order::Equal;
constexpr PartialOrder GREATER = Order::Greater;
constexpr PartialOrder NONE = std::nullopt;

// 2^127, one beyond the largest signed 128-bit value, and its neighbours.
constexpr std::string_view TWO_127 = "170141183460469231731687303715884105728";
// -2^127 is the smallest signed 128-bit value, so it is still an Integer in the cases below. One
// less (the next constant) is the nearest negative value that is a BigInteger.
constexpr std::string_view MINUS_TWO_127 = "-170141183460469231731687303715884105728";
constexpr std::string_view MINUS_TWO_127_MINUS_1 = "-170141183460469231731687303715884105729";
// 2×10^20 brought to 10^-18 units would be 2×10^38, above 2^127−1 (about 1.70×10^38). It therefore
// tests the exact fallback of the integer-with-decimal comparison.
constexpr std::string_view TWO_E20 = "200000000000000000000";  // 21 digits

// One comparison of a against b. Order matters: a swapped pair expects the reversed result.
struct Case {
  TermId a, b;
  PartialOrder expected;
};

// Compares each case in array order and keeps going after a mismatch. The message gives both terms
// in N-Triples form, so the failing pair can be found among many cases in one array.
void expect_cases(const LiteralStore& s, std::span<const Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(compare_literals(c.a, c.b, s.store, s.vocab), c.expected)
        << rdf::ntriples_text(export_term(s.store, c.a)) << " vs "
        << rdf::ntriples_text(export_term(s.store, c.b));
  }
}

// Integer against every numeric kind, including the edges where the 128-bit and 10^-18 fixed-point
// forms run out.
TEST(CompareLiterals, IntegerWithNumbers) {
  LiteralStore s;
  // Shorthands for literals of one datatype. Other datatypes, such as byte, long and float, go
  // through s.typed directly in the cases.
  auto i = [&](std::string_view v) { return s.typed(v, "integer"); };
  auto dec = [&](std::string_view v) { return s.typed(v, "decimal"); };
  auto dbl = [&](std::string_view v) { return s.typed(v, "double"); };
  // Worked doubles: 9007199254740993 is 2^53+1 and has no exact double, so it rounds to 2^53 =
  // 9007199254740992, hence EQUAL. 9007199254740995 is halfway between 9007199254740994 and
  // 9007199254740996. Ties-to-even picks 9007199254740996, whereas truncation would give
  // 9007199254740994.
  const Case cases[] = {
      // Integer with Integer.
      {i("1"), i("2"), LESS},
      {i("01"), i("1"), EQUAL},
      {s.typed("5", "byte"), s.typed("-5", "long"), GREATER},
      {i(MINUS_TWO_127), i("-1"), LESS},
      // Integer with BigInteger: the big one lies beyond every Integer.
      {i("5"), i(TWO_127), LESS},
      {i(MINUS_TWO_127), i(MINUS_TWO_127_MINUS_1), GREATER},
      // Integer with Decimal, in units of 10^-18.
      {i("1"), dec("1.0"), EQUAL},
      {i("2"), dec("1.5"), GREATER},
      {i("-1"), dec("-0.5"), LESS},
      {i("170141183460469231731"), dec("0"), GREATER},  // × 10^18 still fits
      // × 10^18 does not fit: compared by their exact values.
      {i("170141183460469231732"), dec("0"), GREATER},
      {i(TWO_E20), dec("1.0"), GREATER},
      {i("-" + std::string(TWO_E20)), dec("0.5"), LESS},
      // Integer with Double: the integer's nearest double.
      {i("1"), dbl("1.0E0"), EQUAL},
      {i(TWO_E20), dbl("1e300"), LESS},
      {i("9007199254740993"), dbl("9007199254740992"), EQUAL},
      {i("9007199254740995"), dbl("9007199254740996"), EQUAL},  // nearest, not truncated
      {i("5"), dbl("INF"), LESS},
      {i(MINUS_TWO_127), dbl("-INF"), GREATER},
      {i("5"), dbl("NaN"), NONE},
  };
  expect_cases(s, cases);
}

// big is 2^127 and small_big is -2^127-1; both lie outside the signed 128-bit range.
TEST(CompareLiterals, BigIntegerWithNumbers) {
  LiteralStore s;
  auto i = [&](std::string_view v) { return s.typed(v, "integer"); };
  // The "0000"-prefixed case below expects EQUAL, so leading zeros must not count toward the
  // length compared.
  const TermId big = i(TWO_127);
  const TermId small_big = i(MINUS_TWO_127_MINUS_1);
  // 1e38 is below 2^127 (about 1.7014e38), hence GREATER. A 1 followed by 400 zeros exceeds the
  // double range, so reading it as a double gives INF, which equals INF.
  const Case cases[] = {
      {big, i("5"), GREATER},
      {small_big, i(MINUS_TWO_127), LESS},
      // BigInteger with BigInteger: sign, then length, then digits.
      {big, small_big, GREATER},
      {small_big, big, LESS},
      {big, i("1000000000000000000000000000000000000000"), LESS},
      {big, i("170141183460469231731687303715884105729"), LESS},
      {i("0000" + std::string(TWO_127)), big, EQUAL},
      {small_big, i("-1000000000000000000000000000000000000000"), GREATER},
      {small_big, i("-170141183460469231731687303715884105730"), GREATER},
      // BigInteger with Decimal: beyond every Decimal.
      {big, s.typed("1.5", "decimal"), GREATER},
      {small_big, s.typed("-1.5", "decimal"), LESS},
      // BigInteger with Double: its digits read as a double.
      {big, s.typed("1e38", "double"), GREATER},
      {big, s.typed("1.7014118346046923e38", "double"), EQUAL},  // 2^127 exactly
      {i("1" + std::string(400, '0')), s.typed("INF", "double"), EQUAL},
      {i("-1" + std::string(400, '0')), s.typed("-INF", "double"), EQUAL},
      {small_big, s.typed("NaN", "float"), NONE},
  };
  expect_cases(s, cases);
}

// Decimals and doubles against all numeric kinds; a decimal meeting a double is turned into its
// nearest double.
TEST(CompareLiterals, DecimalAndDoubleWithNumbers) {
  LiteralStore s;
  auto i = [&](std::string_view v) { return s.typed(v, "integer"); };
  auto dec = [&](std::string_view v) { return s.typed(v, "decimal"); };
  auto dbl = [&](std::string_view v) { return s.typed(v, "double"); };
  // The 18-nine decimal 1.999999999999999999 lies within half a double step of 2 (the step just
  // below 2 is 2^-52), so it becomes exactly 2.0. A float 0.1 becomes
  // 0.100000001490116119384765625, which is above the double 0.1. 1e400 overflows to INF.
  const Case cases[] = {
      // Decimal with Integer and BigInteger.
      {dec("1.0"), i("1"), EQUAL},
      {dec("0.5"), i("1"), LESS},
      {dec("1.0"), i(TWO_E20), LESS},
      {dec("1.5"), i(TWO_127), LESS},
      {dec("1.5"), i(MINUS_TWO_127_MINUS_1), GREATER},
      // Decimal with Decimal: exact to 10^-18.
      {dec("1.50"), dec("1.5"), EQUAL},
      {dec("0.1"), dec("0.2"), LESS},
      {dec("0.000000000000000002"), dec("0.000000000000000001"), GREATER},
      {dec("-170141183460469231731.687303715884105728"), dec("0"), LESS},
      // Decimal with Double: the decimal as a double.
      {dec("0.1"), dbl("0.1E0"), EQUAL},
      {dec("0.3"), dbl("0.3"), EQUAL},
      {dec("0.5"), dbl("0.25E0"), GREATER},
      {dec("-2.5"), s.typed("-2.5", "float"), EQUAL},
      {dec("1"), dbl("NaN"), NONE},
      // Double with the others.
      {dbl("1.0E0"), i("1"), EQUAL},
      {dbl("INF"), i("170141183460469231731687303715884105727"), GREATER},
      {dbl("-INF"), i(MINUS_TWO_127_MINUS_1), LESS},
      {dbl("1.5E0"), dec("1.5"), EQUAL},
      {dbl("2"), dec("1.9999"), GREATER},
      {dbl("2"), dec("1.999999999999999999"), EQUAL},  // the decimal rounds to the double 2
      // Double with Double: IEEE 754.
      {dbl("-0"), dbl("0"), EQUAL},
      {dbl("INF"), dbl("1.7976931348623157e308"), GREATER},
      {dbl("-INF"), s.typed("-3.4e38", "float"), LESS},
      {dbl("NaN"), dbl("NaN"), NONE},
      // A float is rounded to single precision, a double is not.
      {s.typed("0.1", "float"), dbl("0.1"), GREATER},
      {s.typed("0.1", "float"), dbl("0.100000001490116119384765625"), EQUAL},
      {s.typed("0.1", "float"), s.typed("0.1", "float"), EQUAL},
      {dbl("1e400"), dbl("INF"), EQUAL},
  };
  expect_cases(s, cases);
}

// Decimals beyond the 10^-18 units, and integers that leave the units' range
// when brought to them, compare by their exact values, beside controls that the
// units hold.
TEST(CompareLiterals, ExactBeyondTheFixedPointForm) {
  // Each case here needs more than the 10^-18 fixed-point form can hold, so only an exact
  // comparison gets the expected result.
  LiteralStore s;
  auto i = [&](std::string_view v) { return s.typed(v, "integer"); };
  auto dec = [&](std::string_view v) { return s.typed(v, "decimal"); };
  auto dbl = [&](std::string_view v) { return s.typed(v, "double"); };
  // 10^-19 is one digit beyond the 10^-18 units and would truncate to 0 there. The GREATER against
  // 0 therefore shows that the exact value is used.
  const std::string tiny = "0.0000000000000000001";  // 19 fraction digits
  // The final block compares 10^30 with 99…9.9 (thirty nines then .9) as decimals. 10^30 is one
  // tenth above the other, a gap that only an exact or wide comparison settles.
  const Case cases[] = {
      {dec(tiny), i("0"), GREATER},
      {dec(tiny), dec("0.0"), GREATER},
      {dec("-" + tiny), i("0"), LESS},
      {dec("0.000000000000000001"), i("0"), GREATER},  // control: 18 digits fit
      {dec(tiny), dec("0.000000000000000001"), LESS},
      {dec("0.000000000000000001"), dec("0.0000000000000000010"), EQUAL},
      {dec("0.00000000000000000010"), dec(tiny), EQUAL},
      {dec("1.00000000000000000001"), dec("1.0000000000000000001"), LESS},
      {dec("1.0000000000000000001"), i("1"), GREATER},
      {dec("0.9999999999999999999"), i("1"), LESS},
      {dec("-1.0000000000000000001"), i("-1"), LESS},
      {dec("-1.0000000000000000001"), dec("-1.00000000000000000001"), LESS},
      {dec("-0.5"), dec("-" + tiny), LESS},
      // Integers of 21 digits against decimals.
      {i("123456789012345678901"), dec("0.5"), GREATER},
      {i("123456789012345678901"), dec("123456789012345678901.0"), EQUAL},
      {i("123456789012345678901"), dec("123456789012345678900.99999"), GREATER},
      {i("-123456789012345678901"), dec("0.5"), LESS},
      {i("12345678901234567890"), dec("0.5"), GREATER},  // control: 20 digits fit
      {dec("123456789012345678901.5"), i("123456789012345678902"), LESS},
      {dec("123456789012345678901.5"), i(TWO_127), LESS},
      {dec("-123456789012345678901.5"), i(MINUS_TWO_127_MINUS_1), GREATER},
      {dec("170141183460469231731687303715884105728.5"), i(TWO_127), GREATER},
      {dec("170141183460469231731687303715884105728.0"), i(TWO_127), EQUAL},
      {dec("-170141183460469231731687303715884105728.5"), i(MINUS_TWO_127), LESS},
      {dec("1" + std::string(30, '0')), dec("99" + std::string(28, '9') + ".9"), GREATER},
      // With doubles: the decimal's nearest double.
      {dec(tiny), dbl("1e-19"), EQUAL},
      {dec(tiny), dbl("0"), GREATER},
      {dbl("2e-19"), dec(tiny), GREATER},
      {dec("123456789012345678901.5"), dbl("1.2345678901234568e20"), EQUAL},
      {dec(tiny), dbl("NaN"), NONE},
  };
  expect_cases(s, cases);
}

// Texts compare by the bytes of their lexical forms, not by locale. Language tags are ignored
// ("chat"@fr equals "chat"@en), and anyURI compares with plain strings.
TEST(CompareLiterals, TextsBooleansAndOtherKinds) {
  LiteralStore s;
  // Invalid forms ("TRUE" or "yes" as boolean, "abc" as integer, "inf" or " 1.5" as double) give
  // NONE, even against themselves. A gYear also gives NONE against an identical gYear.
  const Case cases[] = {
      {s.plain("abc"), s.tagged("abd", "en"), LESS},
      {s.plain("b"), s.plain("abc"), GREATER},
      {s.plain("ab"), s.plain("abc"), LESS},
      {s.plain(""), s.plain("a"), LESS},
      {s.tagged("chat", "fr"), s.tagged("chat", "en"), EQUAL},
      {s.plain("a"), s.typed("a", "anyURI"), EQUAL},
      {s.plain("\xc3\xa9"), s.plain("z"), GREATER},  // é sorts after z by its bytes
      {s.typed("false", "boolean"), s.typed("true", "boolean"), LESS},
      {s.typed("true", "boolean"), s.typed("1", "boolean"), EQUAL},
      {s.typed("0", "boolean"), s.typed("false", "boolean"), EQUAL},
      {s.typed("TRUE", "boolean"), s.typed("true", "boolean"), NONE},
      {s.typed("yes", "boolean"), s.typed("yes", "boolean"), NONE},
      // Kinds that do not meet.
      {s.plain("1"), s.typed("1", "integer"), NONE},
      {s.typed("1", "integer"), s.plain("1"), NONE},
      {s.typed("true", "boolean"), s.typed("1", "integer"), NONE},
      {s.typed("P1D", "duration"), s.typed("1", "integer"), NONE},
      {s.typed("2002-10-10", "date"), s.typed("2002-10-10T00:00:00", "dateTime"), NONE},
      {s.typed("12:00:00", "time"), s.typed("2002-10-10T12:00:00", "dateTime"), NONE},
      {s.typed("abc", "integer"), s.typed("1", "integer"), NONE},
      {s.typed("1", "integer"), s.typed("abc", "integer"), NONE},
      {s.typed("1", "integer"), s.typed("inf", "double"), NONE},
      {s.typed("1.5", "decimal"), s.typed(" 1.5", "double"), NONE},
      {s.iri("http://example.org/a"), s.plain("http://example.org/a"), NONE},
      {s.plain("a"), intern_term(s.store, rdf::make_blank("a"), DATA_BLANK_SCOPE), NONE},
      {s.typed("1", "gYear"), s.typed("1", "gYear"), NONE},
  };
  expect_cases(s, cases);
}

// Dates, times and durations: zoned values are normalised, and comparisons are partial where a
// zone or month length is unknown.
TEST(CompareLiterals, DatesTimesAndDurations) {
  LiteralStore s;
  auto dt = [&](std::string_view v) { return s.typed(v, "dateTime"); };
  auto du = [&](std::string_view v) { return s.typed(v, "duration"); };
  // A missing zone can lie anywhere from -14:00 to +14:00. 12:00Z against 22:00 local is a 10-hour
  // gap, so NONE. Against 03:00 the next day it is 15 hours, so LESS. Exactly 14 hours (02:00) is
  // still NONE, so the bound is strict. P1M against P30D is undecided because months run 28 to 31
  // days, but P1M exceeds P27D. For times, 23:00-05:00 is 04:00Z, which is after 01:00Z.
  const Case cases[] = {
      {dt("2002-10-10T12:00:00Z"), dt("2002-10-10T13:00:00+01:00"), EQUAL},
      {dt("2002-10-10T12:00:00"), dt("2002-10-10T12:00:01"), LESS},
      // One side without a zone: decided only beyond 14 hours.
      {dt("2002-10-10T12:00:00Z"), dt("2002-10-10T22:00:00"), NONE},
      {dt("2002-10-10T12:00:00Z"), dt("2002-10-11T03:00:00"), LESS},
      {dt("2002-10-11T03:00:00"), dt("2002-10-10T12:00:00Z"), GREATER},
      {dt("2002-10-10T12:00:00Z"), dt("2002-10-11T02:00:00"), NONE},
      {s.typed("2002-10-10Z", "date"), s.typed("2002-10-11+05:00", "date"), LESS},
      {s.typed("2002-10-10Z", "date"), s.typed("2002-10-10", "date"), NONE},
      {s.typed("23:00:00-05:00", "time"), s.typed("01:00:00Z", "time"), GREATER},
      {s.typed("12:00:00Z", "time"), s.typed("12:00:00", "time"), NONE},
      {du("P1M"), du("P30D"), NONE},
      {du("P1Y"), du("P12M"), EQUAL},
      {du("P1D"), du("PT24H"), EQUAL},
      {du("P1M"), du("P27D"), GREATER},
      {du("-P1M"), du("PT0S"), LESS},
  };
  expect_cases(s, cases);
}

// An independent exact reading of integer and decimal literals.
std::optional<rdf::xsd::Decimal> exact_number(const LiteralStore& s, TermId id) {
  // The kind is checked first, so doubles and other literals give nullopt rather than being read
  // as exact numbers.
  auto v = literal_value(s.store, s.vocab, id);
  if (!v || !(std::holds_alternative<LiteralValue::Integer>(v->value) ||
              std::holds_alternative<LiteralValue::BigInteger>(v->value) ||
              std::holds_alternative<LiteralValue::Decimal>(v->value) ||
              std::holds_alternative<LiteralValue::BigDecimal>(v->value))) {
    return std::nullopt;
  }
  // The reference value is parsed from the literal's text by Decimal, apart from compare_literals'
  // own conversions.
  return rdf::xsd::Decimal::parse(*term_text(s.store, id));
}

// True only for a Double value holding NaN. NaN is the one valid value not Equal to itself, so the
// reflexivity check below exempts it.
bool is_nan_double(const LiteralStore& s, TermId id) {
  auto v = literal_value(s.store, s.vocab, id);
  auto* d = v ? std::get_if<LiteralValue::Double>(&v->value) : nullptr;
  return d != nullptr && std::isnan(d->value);
}

// Random literals of every kind: compare(a, b) is the reverse of compare(b, a);
// every value equals itself (NaN aside); integers and decimals always compare,
// as their exact values do; texts are Equal exactly when their forms are.
TEST(CompareLiterals, RandomisedOrderProperties) {
  LiteralStore s;
  // A fixed seed, so every run draws the same literals and a failing pair reappears.
  std::mt19937 rng(1105);
  auto digits = [&rng](int n) {
    std::string out;
    // Leading zeros are allowed, so the digit count alone does not fix a value's size.
    for (int i = 0; i < n; ++i) out += static_cast<char>('0' + rng() % 10);
    return out;
  };
  auto sign = [&rng]() -> std::string {
    // "-" about one time in three; otherwise "+" about one time in five, else no sign.
    return rng() % 3 == 0 ? "-" : (rng() % 5 == 0 ? "+" : "");
  };
  auto pick = [&rng](std::initializer_list<std::string_view> options) {
    // One option drawn by index rng() modulo the option count.
    return std::string(*(options.begin() + rng() % options.size()));
  };
  std::vector<TermId> terms;
  // 400 terms give 160,000 ordered pairs, each compared in both directions.
  for (int n = 0; n < 400; ++n) {
    switch (rng() % 9) {
      case 0:  // integers from one digit to beyond 128 bits
        // One to 45 digits, reaching past 2^127's 39 digits. A "-" with nonNegativeInteger, or
        // many digits with byte, can give forms outside the datatype, which then test literals
        // without a value.
        terms.push_back(s.typed(sign() + digits(1 + static_cast<int>(rng() % 45)),
                                pick({"integer", "long", "nonNegativeInteger", "byte"})));
        break;
      case 1:  // small integers, so that equal values recur
        terms.push_back(s.typed(sign() + pick({"0", "1", "2", "01", "10"}), "integer"));
        break;
      case 2:  // decimals with short and long fractions
        // An integer part of 0 to 21 digits (it may be empty, as in ".51"), then a fraction of 1
        // to 24 digits. The trailing 1 keeps the fraction from ending in zero, so long fractions
        // really pass 10^-18.
        terms.push_back(s.typed(sign() + digits(static_cast<int>(rng() % 22)) + "." +
                                    digits(static_cast<int>(rng() % 24)) + "1",
                                "decimal"));
        break;
      case 3:
        terms.push_back(s.typed(sign() + pick({"0", "1", "2", "1.0", "0.5", "10.00"}), "decimal"));
        break;
      case 4:
        // The forms include special values, an overflowing 1e400 and 2^53+1, each read as either a
        // double or a float.
        terms.push_back(s.typed(pick({"1", "1.0E0", "0.5", "2e0", "-0", "0", "INF", "-INF", "NaN",
                                      "1e400", "1.7e38", "9007199254740993"}),
                                pick({"double", "float"})));
        break;
      case 5:
        terms.push_back(rng() % 2 ? s.plain(pick({"", "a", "ab", "b", "\xc3\xa9"}))
                                  : s.tagged(pick({"a", "ab", "b"}), pick({"en", "de"})));
        break;
      case 6:
        terms.push_back(s.typed(pick({"true", "false", "1", "0", "TRUE"}), "boolean"));
        break;
      case 7:
        terms.push_back(s.typed(
            pick({"2002-10-10T12:00:00Z", "2002-10-10T13:00:00+01:00", "2002-10-10T12:00:00",
                  "2002-10-11T03:00:00", "2002-10-09T21:00:00", "2002-10-10T00:00:00-05:00"}),
            "dateTime"));
        break;
      default:
        terms.push_back(
            s.typed(pick({"P1M", "P30D", "P31D", "P1Y", "P12M", "PT24H", "P1D", "P27D", "-P1M"}),
                    "duration"));
        break;
    }
  }
  // Reflexivity: a literal with a value is Equal to itself unless it is NaN; a literal without a
  // value gives NONE.
  for (TermId a : terms) {
    bool has_value = literal_value(s.store, s.vocab, a).has_value();
    EXPECT_EQ(compare_literals(a, a, s.store, s.vocab),
              has_value && !is_nan_double(s, a) ? EQUAL : NONE);
    auto exact_a = exact_number(s, a);
    for (TermId b : terms) {
      PartialOrder ab = compare_literals(a, b, s.store, s.vocab);
      PartialOrder ba = compare_literals(b, a, s.store, s.vocab);
      // ASSERT stops the test here, so a result present only one way round is never dereferenced
      // below.
      ASSERT_EQ(ab.has_value(), ba.has_value());
      if (ab) {
        // Antisymmetry: swapping the sides must give the reversed order.
        EXPECT_EQ(*ab, rdf::xsd::reverse(*ba));
      }
      auto exact_b = exact_number(s, b);
      // Two exact numbers must always compare, and with the same order Decimal's <=> gives.
      if (exact_a && exact_b) {
        ASSERT_TRUE(ab.has_value()) << *term_text(s.store, a) << " vs " << *term_text(s.store, b);
        EXPECT_EQ(*ab, rdf::xsd::order_of(*exact_a <=> *exact_b))
            << *term_text(s.store, a) << " vs " << *term_text(s.store, b);
      }
      auto va = literal_value(s.store, s.vocab, a);
      auto vb = literal_value(s.store, s.vocab, b);
      // Only when both sides are Text: Equal holds exactly when the lexical forms match, whatever
      // their language tags.
      if (va && vb && std::holds_alternative<LiteralValue::Text>(va->value) &&
          std::holds_alternative<LiteralValue::Text>(vb->value)) {
        EXPECT_EQ(ab == EQUAL, *term_text(s.store, a) == *term_text(s.store, b));
      }
    }
  }
}

}  // namespace
}  // namespace shacl
