// Integer: lexical space, canonical text, arithmetic beyond 128 bits, ordering.
#include "lib/xsd/integer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "tests/cpp/xsd/lexical_cases.h"

namespace rdf::xsd {
namespace {

using i128 = __int128;

// Builds the decimal text of a 128-bit value as a reference for Integer's output. The magnitude is
// taken in the unsigned type so that the most negative value, which has no positive signed
// counterpart, does not overflow. Digits are prepended least significant first; for example -120
// gives "0", "20", "120" and then "-120".
std::string i128_text(i128 v) {
  // Zero is handled here because the loop below emits no digit for it.
  if (v == 0) return "0";
  bool negative = v < 0;
  unsigned __int128 u = negative ? -static_cast<unsigned __int128>(v) : v;
  std::string digits;
  while (u != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  }
  return negative ? "-" + digits : digits;
}

// Parses an integer the test expects to be valid. A failure is recorded with its text, and zero is
// returned so the test keeps running.
Integer big(std::string_view text) {
  auto v = Integer::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(Integer());
}

// The cases straddle the 64-bit limits, where one past INT64_MAX and one below INT64_MIN must
// parse exactly. 2^128 and a 60-digit negative show there is no upper bound. Signs and leading
// zeros are accepted and -0 becomes 0. Anything besides one optional sign and ASCII digits is
// refused, including decimal digits from other scripts.
TEST(Integer, LexicalSpace) {
  const LexicalCase cases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"+0", "0"},
      {"000", "0"},
      {"+127", "127"},
      {"-0128", "-128"},
      {"9223372036854775807", "9223372036854775807"},
      {"9223372036854775808", "9223372036854775808"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9223372036854775809"},
      {"000000000000000000000000000000000000001", "1"},
      {"340282366920938463463374607431768211456", "340282366920938463463374607431768211456"},
      {"-123456789012345678901234567890123456789012345678901234567890",
       "-123456789012345678901234567890123456789012345678901234567890"},
      {"", nullptr},
      {"+", nullptr},
      {"-", nullptr},
      {"1.0", nullptr},
      {"1e3", nullptr},
      {" 1", nullptr},
      {"1 ", nullptr},
      {"--1", nullptr},
      {"+-1", nullptr},
      {"0x10", nullptr},
      {"\xd9\xa1", nullptr},  // ARABIC-INDIC DIGIT ONE
  };
  expect_lexical_cases(cases, Integer::parse, [](const Integer& v) { return v.to_string(); });
}

// to_int64 and to_i128 give an empty result when the value does not fit. Both ends of each
// two's-complement range pass, and one step beyond either end fails.
TEST(Integer, NarrowConversions) {
  EXPECT_EQ(big("9223372036854775807").to_int64(), INT64_MAX);
  EXPECT_EQ(big("-9223372036854775808").to_int64(), INT64_MIN);
  EXPECT_FALSE(big("9223372036854775808").to_int64());
  // 2^127 - 1 is built in the unsigned type, since shifting a signed 1 into the top bit would
  // overflow.
  const i128 max128 = static_cast<i128>((static_cast<unsigned __int128>(1) << 127) - 1);
  EXPECT_TRUE(big("170141183460469231731687303715884105727").to_i128() == max128);
  EXPECT_TRUE(big("-170141183460469231731687303715884105728").to_i128() == -max128 - 1);
  EXPECT_FALSE(big("170141183460469231731687303715884105728").to_i128());
  EXPECT_FALSE(big("-170141183460469231731687303715884105729").to_i128());
  EXPECT_EQ(Integer::from_i128(-max128 - 1).to_string(),
            "-170141183460469231731687303715884105728");
  EXPECT_EQ(Integer::from_u64(UINT64_MAX).to_string(), "18446744073709551615");
}

// Conversion rounds to nearest with ties to even. 2^53 + 1 sits midway and goes down to 2^53,
// whose last mantissa bit is even, while 2^53 + 3 goes up to 2^53 + 4. 10^23 has no exact double
// and must match the literal 1e23. A 401-digit negative overflows to -HUGE_VAL.
TEST(Integer, ToDoubleRoundsToNearest) {
  EXPECT_EQ(big("9007199254740993").to_double(), 9007199254740992.0);  // tie to even
  EXPECT_EQ(big("9007199254740995").to_double(), 9007199254740996.0);
  EXPECT_EQ(big("100000000000000000000000").to_double(), 1e23);
  EXPECT_EQ(big("-1" + std::string(400, '0')).to_double(), -HUGE_VAL);
  EXPECT_EQ(big("16777217").to_float(), 16777216.0f);
}

// Each step crosses a width boundary: UINT64_MAX + 1 = 2^64, its square is 2^128, and 2^128 ×
// -2^128 = -2^256. Subtracting 1 from 2^128 borrows through every digit. Results that cancel must
// report sign 0.
TEST(Integer, ArithmeticBeyond128Bits) {
  Integer two64 = Integer::from_u64(UINT64_MAX) + Integer(1);
  EXPECT_EQ(two64.to_string(), "18446744073709551616");
  Integer two128 = two64 * two64;
  EXPECT_EQ(two128.to_string(), "340282366920938463463374607431768211456");
  EXPECT_EQ((two128 - Integer(1)).to_string(), "340282366920938463463374607431768211455");
  EXPECT_EQ((Integer(1) - two128).to_string(), "-340282366920938463463374607431768211455");
  EXPECT_EQ((two128 * -two128).to_string(),
            "-115792089237316195423570985008687907853269984665640564039457584007913129639936");
  EXPECT_EQ((two128 - two128).to_string(), "0");
  EXPECT_EQ((-two128 + two128).sign(), 0);
  // INT64_MIN has no positive counterpart in 64 bits.
  EXPECT_EQ((-Integer(INT64_MIN)).to_string(), "9223372036854775808");
  // Negating twice brings the value back into int64 range, so to_int64 must succeed again.
  EXPECT_EQ((-(-Integer(INT64_MIN))).to_int64(), INT64_MIN);
  EXPECT_EQ((Integer(INT64_MIN) - Integer(1)).to_string(), "-9223372036854775809");
  EXPECT_EQ((Integer(INT64_MAX) + Integer(1)).to_string(), "9223372036854775808");
  // The expected text is "1" or "-7" followed by appended zeros; for example scaled_up(30) on -7
  // is -7 × 10^30.
  EXPECT_EQ(Integer::pow10(40).to_string(), std::string("1").append(40, '0'));
  EXPECT_EQ(Integer(-7).scaled_up(30).to_string(), std::string("-7").append(30, '0'));
}

// div_rem truncates the quotient toward zero and gives the remainder the dividend's sign, as C++
// does: -7 / 2 = -3 remainder -1, and 7 / -2 = -3 remainder 1. INT64_MIN / -1 must yield 2^63
// rather than overflow. A divisor larger than the dividend gives quotient 0 and the dividend as
// remainder.
TEST(Integer, DivisionTruncatesTowardZero) {
  struct Case {
    std::string_view a, b, q, r;
  } cases[] = {
      {"7", "2", "3", "1"},
      {"-7", "2", "-3", "-1"},
      {"7", "-2", "-3", "1"},
      {"-7", "-2", "3", "-1"},
      {"-9223372036854775808", "-1", "9223372036854775808", "0"},
      {"340282366920938463463374607431768211456", "18446744073709551616", "18446744073709551616",
       "0"},
      {"340282366920938463463374607431768211457", "-18446744073709551616", "-18446744073709551616",
       "1"},
      {"100000000000000000000000000000000000000007", "1000000000000000000000",
       "100000000000000000000", "7"},
      {"5", "100000000000000000000000", "0", "5"},
  };
  for (const Case& c : cases) {
    auto qr = Integer::div_rem(big(c.a), big(c.b));
    ASSERT_TRUE(qr.has_value());
    EXPECT_EQ(qr->first.to_string(), c.q) << c.a << " / " << c.b;
    EXPECT_EQ(qr->second.to_string(), c.r) << c.a << " % " << c.b;
  }
  // Integer() is zero, so this divides by zero, which is reported as an empty result.
  EXPECT_FALSE(Integer::div_rem(Integer(1), Integer()).has_value());
  // floor_div rounds toward negative infinity and keeps a non-negative remainder:
  // -250000000000000000001 × 400 + 399 = -100000000000000000000001.
  auto [q, r] = big("-100000000000000000000001").floor_div(400);
  EXPECT_EQ(q.to_string(), "-250000000000000000001");
  EXPECT_EQ(r, 399);
}

// The values straddle the 64-bit and 128-bit magnitudes on both signs, so ordering must hold
// across operands of different sizes. Every pair is compared, and only equal indices may compare
// equal.
TEST(Integer, OrderAcrossSizes) {
  std::vector<Integer> ascending = {big("-340282366920938463463374607431768211456"),
                                    big("-18446744073709551616"),
                                    Integer(INT64_MIN),
                                    Integer(-1),
                                    Integer(0),
                                    Integer(1),
                                    Integer(INT64_MAX),
                                    big("9223372036854775808"),
                                    big("18446744073709551616"),
                                    big("340282366920938463463374607431768211456")};
  for (size_t i = 0; i < ascending.size(); ++i) {
    for (size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(ascending[i] <=> ascending[j], i <=> j) << i << " " << j;
      EXPECT_EQ(ascending[i] == ascending[j], i == j);
    }
  }
}

// Random operands around the 64-bit boundary, checked against 128-bit arithmetic.
TEST(Integer, MatchesInt128Arithmetic) {
  // pick chooses among four sources: any 64-bit value, a small value in [-1000, 999], or one of
  // the three values nearest INT64_MAX or INT64_MIN. This makes overflow edges frequent.
  std::mt19937_64 rng(20240611);
  auto pick = [&rng]() -> int64_t {
    switch (rng() % 4) {
      case 0:
        return static_cast<int64_t>(rng());
      case 1:
        return static_cast<int64_t>(rng() % 2000) - 1000;
      case 2:
        return INT64_MAX - static_cast<int64_t>(rng() % 3);
      default:
        return INT64_MIN + static_cast<int64_t>(rng() % 3);
    }
  };
  for (int i = 0; i < 2000; ++i) {
    int64_t x = pick();
    int64_t y = pick();
    Integer a(x), b(y);
    // x and y are widened to __int128 first. Sums, differences and products of two 64-bit values
    // always fit there, which gives an exact reference.
    EXPECT_EQ((a + b).to_string(), i128_text(i128{x} + y));
    EXPECT_EQ((a - b).to_string(), i128_text(i128{x} - y));
    EXPECT_EQ((a * b).to_string(), i128_text(i128{x} * y));
    // A zero y is skipped because div_rem has no result for it. __int128 division also truncates
    // toward zero, so quotient and remainder must match it digit for digit.
    Integer wide = a * b + Integer(x);  // beyond 64 bits, checked through division
    if (y != 0) {
      auto qr = Integer::div_rem(wide, b);
      EXPECT_EQ(qr->first.to_string(), i128_text((i128{x} * y + x) / y));
      EXPECT_EQ(qr->second.to_string(), i128_text((i128{x} * y + x) % y));
    }
    EXPECT_EQ(a <=> b, x <=> y);
  }
}

// Division identity on multi-limb operands: a = q·b + r with |r| < |b|.
TEST(Integer, LongDivisionIdentity) {
  std::mt19937_64 rng(7);
  // Builds an n-digit decimal with a nonzero leading digit and a random sign. The text is always
  // well-formed, so parse's result is dereferenced directly.
  auto random_big = [&rng](int digits) {
    std::string text = std::to_string(1 + rng() % 9);
    for (int i = 1; i < digits; ++i) text += static_cast<char>('0' + rng() % 10);
    if (rng() % 2) text = "-" + text;
    return *Integer::parse(text);
  };
  // Dividends of up to 80 digits against divisors of up to 40 give quotients of many lengths.
  // Besides the identity, the remainder must be zero or carry the dividend's sign, and the
  // dividend must survive printing and reparsing.
  for (int i = 0; i < 300; ++i) {
    Integer a = random_big(1 + static_cast<int>(rng() % 80));
    Integer b = random_big(1 + static_cast<int>(rng() % 40));
    auto qr = Integer::div_rem(a, b);
    ASSERT_TRUE(qr.has_value());
    EXPECT_EQ(qr->first * b + qr->second, a) << a.to_string() << " / " << b.to_string();
    EXPECT_LT(qr->second.abs(), b.abs());
    EXPECT_TRUE(qr->second.is_zero() || qr->second.sign() == a.sign());
    EXPECT_EQ(*Integer::parse(a.to_string()), a);
  }
}

// Limbs at the edges (0, all ones, top bit) drive long division through its
// rare correction steps.
TEST(Integer, LongDivisionEdgeLimbs) {
  // build appends one entry per step after multiplying by 2^32, so each entry fills its own 32-bit
  // position. For example, picks 1 then 0xFFFFFFFF give 2^32 + 2^32 - 1.
  const uint32_t limbs[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
  std::mt19937_64 rng(11);
  auto build = [&](int count) {
    Integer v;
    for (int i = 0; i < count; ++i)
      v = v * Integer::from_u64(uint64_t{1} << 32) + Integer(limbs[rng() % 6]);
    return v;
  };
  for (int i = 0; i < 3000; ++i) {
    Integer a = build(3 + static_cast<int>(rng() % 4));
    Integer b = build(2 + static_cast<int>(rng() % 3));
    // All-zero picks make b zero, which div_rem cannot divide by. Operands here are non-negative,
    // so the remainder must lie in [0, b).
    if (b.is_zero()) continue;
    auto qr = Integer::div_rem(a, b);
    EXPECT_EQ(qr->first * b + qr->second, a) << a.to_string() << " / " << b.to_string();
    EXPECT_LT(qr->second, b);
    EXPECT_GE(qr->second.sign(), 0);
  }
}

// Returns exactly n decimal digits with a nonzero first digit, so the text's length is its digit
// count and it prints back unchanged.
std::string random_digits(std::mt19937_64& rng, size_t n) {
  std::string text(1, static_cast<char>('1' + rng() % 9));
  while (text.size() < n) text += static_cast<char>('0' + rng() % 10);
  return text;
}

// Long operands take the halving reader and Karatsuba multiplication; the
// chunked printer and long division, which do not, check them.
TEST(Integer, LongOperands) {
  std::mt19937_64 rng(3);
  // Each length must print back unchanged both with and without a minus sign.
  for (size_t n : {1999u, 2001u, 4500u, 12000u}) {
    std::string text = random_digits(rng, n);
    EXPECT_EQ(big(text).to_string(), text);
    std::string negative = "-";
    negative += text;
    EXPECT_EQ(big(negative).to_string(), negative);
  }
  // Balanced and unbalanced operand pairs are multiplied and divided back by b. The quotient must
  // be exactly -a with zero remainder, and digit_count of the product must equal the printed
  // length of a·b.
  for (auto [an, bn] : {std::pair{400, 400}, {700, 390}, {3000, 450}, {5000, 800}}) {
    Integer a = big(random_digits(rng, an));
    Integer b = big(random_digits(rng, bn));
    Integer product = a * -b;
    auto qr = Integer::div_rem(product, b);
    EXPECT_EQ(qr->first, -a);
    EXPECT_TRUE(qr->second.is_zero());
    EXPECT_EQ(product.digit_count() + 0u, (a * b).to_string().size());
  }
  EXPECT_EQ(Integer::pow10(1001).to_string(), std::string("1").append(1001, '0'));
}

// 10^n has n + 1 digits and 10^n - 1, which is n nines, has n. The minus sign does not count.
TEST(Integer, DigitCount) {
  for (uint32_t n : {19u, 20u, 39u, 40u, 100u, 617u}) {
    EXPECT_EQ(Integer::pow10(n).digit_count(), n + 1);
    EXPECT_EQ((Integer::pow10(n) - Integer(1)).digit_count(), n);
    EXPECT_EQ((-Integer::pow10(n)).digit_count(), n + 1);
  }
}

// two100 is 1 doubled 100 times. Near 2^100 doubles are 2^48 apart, so 2^100 + 2^47 is an exact
// tie that goes to the even 2^100, and adding 1 lifts it a full step. 2^100 + 3·2^47 lies midway
// between 2^100 + 2^48 and 2^100 + 2^49 and goes to the latter, whose last bit is even.
TEST(Integer, LargeToDoubleRoundsOnce) {
  Integer two100 = Integer::pow10(0);
  for (int i = 0; i < 100; ++i) two100 = two100 * Integer(2);
  Integer half_ulp = Integer(int64_t{1} << 47);  // the ulp of doubles near 2^100 is 2^48
  EXPECT_EQ((two100 + half_ulp).to_double(), std::ldexp(1.0, 100));  // tie: to even
  EXPECT_EQ((two100 + half_ulp + Integer(1)).to_double(),
            std::ldexp(1.0, 100) + std::ldexp(1.0, 48));
  EXPECT_EQ((two100 + half_ulp * Integer(3)).to_double(),
            std::ldexp(1.0, 100) + std::ldexp(1.0, 49));
  EXPECT_EQ((-two100 - half_ulp - Integer(1)).to_float(), -std::ldexp(1.0f, 100));
  // The random numerals have 19 to 348 digits and are compared with std::from_chars, which rounds
  // correctly. They are positive and at least 10^18, so out of range can only mean overflow, and
  // the expected value then becomes HUGE_VAL or HUGE_VALF.
  std::mt19937_64 rng(17);
  for (int i = 0; i < 300; ++i) {
    std::string text = random_digits(rng, 19 + rng() % 330);
    double expected = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
    if (ec == std::errc::result_out_of_range) expected = HUGE_VAL;
    EXPECT_EQ(big(text).to_double(), expected) << text;
    float expected_float = 0;
    auto [p2, ec2] = std::from_chars(text.data(), text.data() + text.size(), expected_float);
    if (ec2 == std::errc::result_out_of_range) expected_float = HUGE_VALF;
    EXPECT_EQ(big(text).to_float(), expected_float) << text;
  }
}

}  // namespace
}  // namespace rdf::xsd
