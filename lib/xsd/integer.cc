// Integer arithmetic: inline 64-bit fast paths, schoolbook limb arithmetic and
// Knuth's long division beyond them.
#include "lib/xsd/integer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "lib/xsd/lexical.h"

namespace rdf::xsd {
namespace {

using Mag = std::vector<uint32_t>;
using u128 = unsigned __int128;

// Digit texts longer than this are read in halves.
constexpr size_t DIVIDE_DIGITS = 2000;

// Powers of ten from 10^0 to 10^18, the largest that fits in int64. pow10 and scaled_up index this
// table directly for exponents 0 to 18.
constexpr int64_t POW10[19] = {1,
                               10,
                               100,
                               1000,
                               10000,
                               100000,
                               1000000,
                               10000000,
                               100000000,
                               1000000000,
                               10000000000,
                               100000000000,
                               1000000000000,
                               10000000000000,
                               100000000000000,
                               1000000000000000,
                               10000000000000000,
                               100000000000000000,
                               1000000000000000000};

// Drops zero limbs from the top, so zero is the empty vector and any nonzero magnitude ends in a
// nonzero limb. cmp_mag, from_mag and top_bits all depend on this form.
void trim(Mag& m) {
  while (!m.empty() && m.back() == 0) m.pop_back();
}

// Splits v into 32-bit limbs, least significant first. Zero gives the empty magnitude, and 2^64
// gives {0, 0, 1}.
Mag mag_from_u128(u128 v) {
  Mag m;
  while (v != 0) {
    m.push_back(static_cast<uint32_t>(v));
    v >>= 32;
  }
  return m;
}

// Compares trimmed magnitudes and returns -1, 0 or 1. More limbs means a larger value; with equal
// lengths, the first differing limb from the top decides.
int cmp_mag(const Mag& a, const Mag& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// Adds limb by limb over the longer operand x, reading missing limbs of y as zero. The extra top
// limb receives the final carry and is trimmed away when that carry is zero.
Mag add_mag(const Mag& a, const Mag& b) {
  const Mag& x = a.size() >= b.size() ? a : b;
  const Mag& y = a.size() >= b.size() ? b : a;
  Mag r(x.size() + 1);
  uint64_t carry = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    uint64_t s = uint64_t{x[i]} + (i < y.size() ? y[i] : 0) + carry;
    r[i] = static_cast<uint32_t>(s);
    carry = s >> 32;
  }
  r[x.size()] = static_cast<uint32_t>(carry);
  trim(r);
  return r;
}

// a - b, where a >= b.
Mag sub_mag(const Mag& a, const Mag& b) {
  // The result needs at most a.size() limbs because a >= b. A negative limb difference borrows
  // 2^32 from the next limb; with a >= b, no borrow is left after the last limb.
  Mag r(a.size());
  int64_t borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int64_t d = int64_t{a[i]} - (i < b.size() ? int64_t{b[i]} : 0) - borrow;
    borrow = d < 0 ? 1 : 0;
    if (d < 0) d += int64_t{1} << 32;
    r[i] = static_cast<uint32_t>(d);
  }
  trim(r);
  return r;
}

// Operands at least this long (in limbs) are multiplied by Karatsuba's method.
constexpr size_t KARATSUBA_LIMBS = 40;

// Computes the O(an·bn) product, with row i adding a[i]·b into r from limb i. The term a[i]·b[j] +
// r[i+j] + carry is at most (2^32−1)^2 + 2(2^32−1) = 2^64−1, so the 64-bit accumulator cannot
// overflow.
Mag schoolbook_mul(const uint32_t* a, size_t an, const uint32_t* b, size_t bn) {
  Mag r(an + bn);
  for (size_t i = 0; i < an; ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < bn; ++j) {
      uint64_t t = uint64_t{a[i]} * b[j] + r[i + j] + carry;
      r[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    // Plain assignment is enough here: earlier rows wrote only up to limb i+bn−1, so limb i+bn is
    // still zero.
    r[i + bn] = static_cast<uint32_t>(carry);
  }
  trim(r);
  return r;
}

// acc += x × 2^(32·shift).
void add_shifted(Mag& acc, const Mag& x, size_t shift) {
  // Grows acc so that x fits at the shift with one spare limb for a carry. Limbs below the shift
  // are left untouched.
  if (acc.size() < x.size() + shift + 1) acc.resize(x.size() + shift + 1, 0);
  uint64_t carry = 0;
  size_t i = 0;
  for (; i < x.size(); ++i) {
    uint64_t s = uint64_t{acc[i + shift]} + x[i] + carry;
    acc[i + shift] = static_cast<uint32_t>(s);
    carry = s >> 32;
  }
  // A carry left above x's top limb keeps rippling upward and appends a limb if it runs past the
  // end of acc.
  for (size_t k = i + shift; carry != 0; ++k) {
    if (k == acc.size()) acc.push_back(0);
    uint64_t s = uint64_t{acc[k]} + carry;
    acc[k] = static_cast<uint32_t>(s);
    carry = s >> 32;
  }
}

// Declared ahead because karatsuba and mul_span call each other.
Mag mul_span(const uint32_t* a, size_t an, const uint32_t* b, size_t bn);

// Karatsuba on operands of similar length (bn <= an < 2·bn).
Mag karatsuba(const uint32_t* a, size_t an, const uint32_t* b, size_t bn) {
  // Splits both operands at m = an/2 limbs, so a = a1·B^m + a0 and b = b1·B^m + b0 with B = 2^32.
  // Since bn > an/2 >= m, b1 is never empty here; for an = 100 and bn = 60, both split at 50
  // limbs.
  size_t m = an / 2;
  // Copies a slice and trims it, so each half has the trimmed form that cmp_mag and sub_mag
  // assume.
  auto part = [](const uint32_t* p, size_t n) {
    Mag v(p, p + n);
    trim(v);
    return v;
  };
  Mag a0 = part(a, m), a1 = part(a + m, an - m);
  Mag b0 = part(b, std::min(m, bn)), b1 = bn > m ? part(b + m, bn - m) : Mag{};
  Mag z0 = mul_span(a0.data(), a0.size(), b0.data(), b0.size());
  Mag z2 = mul_span(a1.data(), a1.size(), b1.data(), b1.size());
  Mag sa = add_mag(a0, a1), sb = add_mag(b0, b1);
  // Three recursive products replace four: (a0+a1)(b0+b1) = z0 + z1 + z2, where z1 is the cross
  // term a0·b1 + a1·b0.
  Mag z1 = mul_span(sa.data(), sa.size(), sb.data(), sb.size());
  // Both subtractions stay non-negative because (a0+a1)(b0+b1) >= a0·b0 + a1·b1, which keeps
  // sub_mag's a >= b precondition.
  z1 = sub_mag(sub_mag(z1, z0), z2);
  // Assembles z0 + z1·B^m + z2·B^(2m) by adding the shifted partial products into a copy of z0.
  Mag r = z0;
  add_shifted(r, z1, m);
  add_shifted(r, z2, 2 * m);
  trim(r);
  return r;
}

// Orders the operands so a is the longer, then dispatches on length. An empty operand gives zero,
// a short b uses the schoolbook method, similar lengths use Karatsuba, and a much longer a is cut
// into slices.
Mag mul_span(const uint32_t* a, size_t an, const uint32_t* b, size_t bn) {
  if (an == 0 || bn == 0) return {};
  if (an < bn) {
    std::swap(a, b);
    std::swap(an, bn);
  }
  if (bn < KARATSUBA_LIMBS) return schoolbook_mul(a, an, b, bn);
  if (an < 2 * bn) return karatsuba(a, an, b, bn);
  // Much longer than b: multiply b by slices of a, each as long as b.
  Mag r;
  // Each slice product is added at its limb offset. For an = 250 and bn = 100, the slices start at
  // 0, 100 and 200, and the last is 50 limbs long.
  for (size_t at = 0; at < an; at += bn) {
    size_t len = std::min(bn, an - at);
    add_shifted(r, mul_span(a + at, len, b, bn), at);
  }
  trim(r);
  return r;
}

Mag mul_mag(const Mag& a, const Mag& b) { return mul_span(a.data(), a.size(), b.data(), b.size()); }

// m = m * f + add.
void mul_add_small(Mag& m, uint32_t f, uint32_t add) {
  // Seeding the carry with add folds the addition into the multiply pass, and (2^32−1)·f + carry
  // stays below 2^64. On an empty m, the result is add as a single limb, or empty when add is
  // zero.
  uint64_t carry = add;
  for (uint32_t& limb : m) {
    uint64_t t = uint64_t{limb} * f + carry;
    limb = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  if (carry != 0) m.push_back(static_cast<uint32_t>(carry));
}

// m = m / d; returns the remainder.
uint32_t div_small(Mag& m, uint32_t d) {
  // Divides from the top limb down. The running remainder stays below d, so (rem << 32) | m[i]
  // divided by d fits in one limb; d must be nonzero.
  uint64_t rem = 0;
  for (size_t i = m.size(); i-- > 0;) {
    uint64_t cur = (rem << 32) | m[i];
    m[i] = static_cast<uint32_t>(cur / d);
    rem = cur % d;
  }
  trim(m);
  return static_cast<uint32_t>(rem);
}

// Quotient and remainder of magnitudes (Knuth, TAOCP vol. 2, 4.3.1, algorithm D).
std::pair<Mag, Mag> divmod_mag(const Mag& a, const Mag& b) {
  // A dividend smaller than the divisor has quotient zero and is its own remainder; this case also
  // covers a zero dividend. div_rem rejects a zero divisor before calling here.
  if (cmp_mag(a, b) < 0) return {Mag{}, a};
  // A one-limb divisor uses simple limb-by-limb division. A zero remainder becomes the empty
  // magnitude.
  if (b.size() == 1) {
    Mag q = a;
    uint32_t r = div_small(q, b[0]);
    return {std::move(q), r == 0 ? Mag{} : Mag{r}};
  }
  const size_t n = b.size();
  const size_t m = a.size() - n;
  // Normalises by shifting both operands left by s bits, which sets the top bit of the divisor's
  // top limb. This keeps each estimated quotient limb at most two above the true one.
  const int s = std::countl_zero(b.back());
  auto shl = [s](uint32_t hi, uint32_t lo) -> uint32_t {
    return s == 0 ? hi : static_cast<uint32_t>((hi << s) | (lo >> (32 - s)));
  };
  // un gets one extra top limb to hold the bits shifted out of a. vn keeps b's length because the
  // shift by s cannot overflow b's top limb.
  Mag vn(n), un(a.size() + 1);
  for (size_t i = n - 1; i > 0; --i) vn[i] = shl(b[i], b[i - 1]);
  vn[0] = b[0] << s;
  un[a.size()] = s == 0 ? 0 : a.back() >> (32 - s);
  for (size_t i = a.size() - 1; i > 0; --i) un[i] = shl(a[i], a[i - 1]);
  un[0] = a[0] << s;

  constexpr uint64_t BASE = uint64_t{1} << 32;
  Mag q(m + 1);
  // Produces one quotient limb per step, from the top. Each estimate qhat comes from the top two
  // limbs of the current window divided by vn's top limb.
  for (size_t j = m + 1; j-- > 0;) {
    uint64_t num = (uint64_t{un[j + n]} << 32) | un[j + n - 1];
    uint64_t qhat = num / vn[n - 1];
    uint64_t rhat = num % vn[n - 1];
    // Refines the estimate using the second divisor limb. Once rhat reaches 2^32 the test can no
    // longer succeed, so the loop stops; after it, qhat is correct or one too large.
    while (qhat >= BASE || qhat * vn[n - 2] > ((rhat << 32) | un[j + n - 2])) {
      --qhat;
      rhat += vn[n - 1];
      if (rhat >= BASE) break;
    }
    // Subtracts qhat·vn from the window un[j..j+n]. k carries the high half of each product plus
    // the borrow, and t >> 32 yields that borrow as −1 when t is negative.
    int64_t k = 0;
    int64_t t = 0;
    for (size_t i = 0; i < n; ++i) {
      uint64_t p = qhat * vn[i];
      t = int64_t{un[i + j]} - k - static_cast<int64_t>(p & 0xFFFFFFFFu);
      un[i + j] = static_cast<uint32_t>(t);
      k = static_cast<int64_t>(p >> 32) - (t >> 32);
    }
    t = int64_t{un[j + n]} - k;
    un[j + n] = static_cast<uint32_t>(t);
    // A negative top means qhat was one too large, so qhat is decremented and vn added back once.
    // The final carry out of the top limb is dropped because it cancels the earlier borrow.
    if (t < 0) {
      --qhat;
      uint64_t carry = 0;
      for (size_t i = 0; i < n; ++i) {
        uint64_t sum = uint64_t{un[i + j]} + vn[i] + carry;
        un[i + j] = static_cast<uint32_t>(sum);
        carry = sum >> 32;
      }
      un[j + n] = static_cast<uint32_t>(un[j + n] + carry);
    }
    q[j] = static_cast<uint32_t>(qhat);
  }
  // The remainder is the low n limbs of un, shifted right by s to undo the normalisation.
  Mag r(n);
  for (size_t i = 0; i < n; ++i) {
    r[i] = s == 0 ? un[i] : static_cast<uint32_t>((un[i] >> s) | (un[i + 1] << (32 - s)));
  }
  trim(q);
  trim(r);
  return {std::move(q), std::move(r)};
}

// Negating in unsigned arithmetic gives 2^63 for INT64_MIN, which int64 negation cannot represent.
uint64_t unsigned_abs(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : v; }

// The 64 most significant bits of a magnitude longer than 64 bits, with the
// lowest of them also set when any bit below is set (so that rounding the
// result to a double or float rounds the whole value correctly), and the
// number of bits below them.
std::pair<uint64_t, int> top_bits(const Mag& m) {
  // bits is the bit length. Large magnitudes are at least 2^63, so bits >= 64 and shift is never
  // negative.
  size_t bits = m.size() * 32 - static_cast<size_t>(std::countl_zero(m.back()));
  size_t shift = bits - 64;
  size_t limb = shift / 32;
  size_t offset = shift % 32;
  u128 window = 0;
  // Gathers up to three limbs, starting at the limb that holds bit number shift; that covers the
  // 64 bits plus an offset below 32. For example, bits = 100 gives shift 36, limb 1 and offset 4.
  for (size_t i = std::min(m.size(), limb + 3); i-- > limb;) window = (window << 32) | m[i];
  uint64_t top = static_cast<uint64_t>(window >> offset);
  bool sticky = (window & ((u128{1} << offset) - 1)) != 0;
  // Limbs lying wholly below the window feed the sticky bit; the scan stops at the first nonzero
  // one.
  for (size_t i = 0; i < limb && !sticky; ++i) sticky = m[i] != 0;
  return {top | (sticky ? 1 : 0), static_cast<int>(shift)};
}

}  // namespace

// Establishes the canonical form: any value that fits int64 is stored inline with mag_ empty, so
// operator== and operator<=> can compare fields directly. A negative magnitude of 2^63 becomes
// INT64_MIN, and a zero magnitude is zero whatever the sign flag.
Integer Integer::from_mag(bool negative, Mag mag) {
  trim(mag);
  if (mag.size() <= 2) {
    uint64_t u = mag.empty() ? 0 : mag[0];
    if (mag.size() == 2) u |= uint64_t{mag[1]} << 32;
    if (!negative && u <= uint64_t{INT64_MAX}) return Integer(static_cast<int64_t>(u));
    if (negative && u <= uint64_t{INT64_MAX} + 1) return Integer(static_cast<int64_t>(0 - u));
  }
  Integer r;
  r.negative_ = negative;
  r.mag_ = std::move(mag);
  return r;
}

// A large value returns a copy of mag_. A small value converts |small_| to limbs, which gives the
// empty magnitude for zero.
Integer::Mag Integer::magnitude() const {
  if (!mag_.empty()) return mag_;
  return mag_from_u128(unsigned_abs(small_));
}

Integer Integer::from_u64(uint64_t v) {
  // Values above INT64_MAX need limbs; for example, 2^63 becomes {0, 2^31}.
  if (v <= uint64_t{INT64_MAX}) return Integer(static_cast<int64_t>(v));
  return from_mag(false, mag_from_u128(v));
}

Integer Integer::from_i128(__int128 v) {
  if (v >= INT64_MIN && v <= INT64_MAX) return Integer(static_cast<int64_t>(v));
  // Outside int64, the magnitude is taken in unsigned 128-bit arithmetic, which also handles the
  // 128-bit minimum.
  return from_mag(v < 0, mag_from_u128(v < 0 ? u128{0} - static_cast<u128>(v) : v));
}

std::optional<Integer> Integer::parse(std::string_view text) {
  bool negative = lexical::take_sign(text);
  // Only one sign is accepted. Any non-digit, or an empty digit run such as "+" alone, yields no
  // value.
  if (text.empty() || lexical::digits_end(text, 0) != text.size()) return std::nullopt;
  return from_digits(text, negative);
}

Integer Integer::from_digits(std::string_view digits, bool negative) {
  // Strips leading zeros first, so the length tests below count significant digits only. An
  // all-zero text gives zero whatever the sign.
  size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return Integer();
  digits.remove_prefix(first);
  // Up to 18 digits stay below 10^18, so they fit int64 directly.
  if (digits.size() <= 18) {
    int64_t v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return Integer(negative ? -v : v);
  }
  if (digits.size() > DIVIDE_DIGITS) {
    // Halves joined by one multiplication keep long texts from costing the
    // square of their length.
    size_t low = digits.size() / 2;
    // For an odd length, the high part keeps the extra digit. Each half recurses and may split
    // again.
    Integer high = from_digits(digits.substr(0, digits.size() - low), false);
    Integer value = high * pow10(static_cast<uint32_t>(low)) +
                    from_digits(digits.substr(digits.size() - low), false);
    return negative ? -value : value;
  }
  Mag m;
  // Reads base-10^9 chunks from the left, with the leftover digits in the first chunk so every
  // later chunk is nine long; 20 digits read as 2 + 9 + 9. Each chunk fits uint32 because 10^9 − 1
  // < 2^32.
  size_t head = digits.size() % 9 == 0 ? 9 : digits.size() % 9;
  for (size_t pos = 0; pos < digits.size();) {
    size_t len = pos == 0 ? head : 9;
    uint32_t chunk = 0;
    for (size_t i = pos; i < pos + len; ++i) {
      chunk = chunk * 10 + static_cast<uint32_t>(digits[i] - '0');
    }
    // The first chunk starts the empty magnitude with factor 1. Each later chunk multiplies the
    // value by 10^9 and adds itself.
    mul_add_small(m, pos == 0 ? 1 : 1000000000u, chunk);
    pos += len;
  }
  return from_mag(negative, std::move(m));
}

Integer Integer::pow10(uint32_t exponent) {
  if (exponent <= 18) return Integer(POW10[exponent]);
  // Square and multiply.
  Integer half = pow10(exponent / 2);
  // Uses 10^e = (10^(e/2))^2, times 10 when e is odd; 10^37 is (10^18)^2 · 10. The recursion depth
  // grows with log2(e).
  Integer result = half * half;
  return exponent % 2 == 0 ? result : result * Integer(10);
}

int Integer::sign() const {
  if (mag_.empty()) return (small_ > 0) - (small_ < 0);
  return negative_ ? -1 : 1;
}

std::optional<int64_t> Integer::to_int64() const {
  // The canonical form makes this exact, since a large value never fits int64.
  if (mag_.empty()) return small_;
  return std::nullopt;
}

std::optional<__int128> Integer::to_i128() const {
  if (mag_.empty()) return small_;
  // More than four limbs exceeds 128 bits. Up to four limbs are packed and checked against the
  // signed 128-bit range, −2^127 included.
  if (mag_.size() > 4) return std::nullopt;
  u128 u = 0;
  for (size_t i = mag_.size(); i-- > 0;) u = (u << 32) | mag_[i];
  constexpr u128 MAX = (u128{1} << 127) - 1;
  if (!negative_ && u <= MAX) return static_cast<__int128>(u);
  if (negative_ && u <= MAX + 1) return static_cast<__int128>(u128{0} - u);
  return std::nullopt;
}

double Integer::to_double() const {
  if (mag_.empty()) return static_cast<double>(small_);
  auto [top, shift] = top_bits(mag_);
  // top holds 64 bits with the sticky bit, so one rounding of top to double rounds the whole
  // value. ldexp then scales by the power of two.
  double v = std::ldexp(static_cast<double>(top), shift);  // infinite beyond the range
  return negative_ ? -v : v;
}

float Integer::to_float() const {
  if (mag_.empty()) return static_cast<float>(small_);
  auto [top, shift] = top_bits(mag_);
  // Uses the same scheme in single precision, where the smaller exponent range reaches infinity at
  // far smaller values.
  float v = std::ldexp(static_cast<float>(top), shift);
  return negative_ ? -v : v;
}

void Integer::append_to(std::string& out) const {
  if (mag_.empty()) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, small_);
    out.append(buffer, end);
    return;
  }
  // Repeated division of a copy by 10^9 yields base-10^9 chunks, least significant first. The top
  // chunk is printed unpadded and each lower chunk zero-padded to nine digits, so chunks {5, 1}
  // print as "1" then "000000005".
  Mag m = mag_;
  std::vector<uint32_t> chunks;  // base 10^9, least significant first
  while (!m.empty()) chunks.push_back(div_small(m, 1000000000u));
  if (negative_) out.push_back('-');
  char buffer[16];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, chunks.back());
  out.append(buffer, end);
  for (size_t i = chunks.size() - 1; i-- > 0;) {
    auto [e, c] = std::to_chars(buffer, buffer + sizeof buffer, chunks[i]);
    out.append(9 - static_cast<size_t>(e - buffer), '0');
    out.append(buffer, e);
  }
}

std::string Integer::to_string() const {
  std::string out;
  append_to(out);
  return out;
}

uint32_t Integer::digit_count() const {
  if (mag_.empty()) {
    // Counts the digits of |small_| by repeated division; zero gives 1.
    uint64_t u = unsigned_abs(small_);
    uint32_t n = 1;
    while (u >= 10) {
      u /= 10;
      ++n;
    }
    return n;
  }
  // |v| lies in [2^(bits-1), 2^bits); start from the digits of 2^(bits-1) and
  // settle the estimate against powers of ten.
  size_t bits = mag_.size() * 32 - static_cast<size_t>(std::countl_zero(mag_.back()));
  // The constant is log10 2 as a double. The loops below correct any error in this estimate by
  // comparing with powers of ten.
  auto n = static_cast<uint32_t>(static_cast<double>(bits - 1) * 0.30102999566398120) + 1;
  Integer magnitude = abs();
  while (n > 1 && magnitude < pow10(n - 1)) --n;
  while (magnitude >= pow10(n)) ++n;
  return n;
}

Integer Integer::operator-() const {
  if (mag_.empty()) {
    // −INT64_MIN does not fit int64, so it becomes the large value 2^63.
    if (small_ == INT64_MIN) return from_mag(false, magnitude());
    return Integer(-small_);
  }
  // from_mag re-canonicalises the result, so negating the large value 2^63 yields INT64_MIN held
  // inline.
  return from_mag(!negative_, mag_);
}

Integer Integer::abs() const { return sign() < 0 ? -*this : *this; }

// When the signs are equal, the magnitudes are added. Otherwise the smaller magnitude is
// subtracted from the larger and the result takes the larger one's sign; equal magnitudes with
// opposite signs give zero.
Integer Integer::add_signed(bool an, const Mag& am, bool bn, const Mag& bm) {
  if (an == bn) return from_mag(an, add_mag(am, bm));
  int c = cmp_mag(am, bm);
  if (c == 0) return Integer();
  return c > 0 ? from_mag(an, sub_mag(am, bm)) : from_mag(bn, sub_mag(bm, am));
}

Integer operator+(const Integer& a, const Integer& b) {
  int64_t r;
  // The fast path needs both operands inline and an int64 sum without overflow. Every other case,
  // overflow included, goes through the magnitudes.
  if (a.mag_.empty() && b.mag_.empty() && !__builtin_add_overflow(a.small_, b.small_, &r)) {
    return Integer(r);
  }
  return Integer::add_signed(a.negative_of(), a.magnitude(), b.negative_of(), b.magnitude());
}

Integer operator-(const Integer& a, const Integer& b) {
  int64_t r;
  if (a.mag_.empty() && b.mag_.empty() && !__builtin_sub_overflow(a.small_, b.small_, &r)) {
    return Integer(r);
  }
  // Subtraction is addition with b's sign flipped.
  return Integer::add_signed(a.negative_of(), a.magnitude(), !b.negative_of(), b.magnitude());
}

Integer operator*(const Integer& a, const Integer& b) {
  int64_t r;
  if (a.mag_.empty() && b.mag_.empty() && !__builtin_mul_overflow(a.small_, b.small_, &r)) {
    return Integer(r);
  }
  // The product is negative when exactly one operand is negative. A zero product still comes out
  // as plain zero through from_mag.
  return Integer::from_mag(a.negative_of() != b.negative_of(),
                           mul_mag(a.magnitude(), b.magnitude()));
}

Integer Integer::scaled_up(uint32_t n) const {
  if (n == 0 || is_zero()) return *this;
  int64_t r;
  // For n <= 18, 10^n comes from the table. Larger n, or an overflowing product, falls back to the
  // general multiply.
  if (mag_.empty() && n <= 18 && !__builtin_mul_overflow(small_, POW10[n], &r)) return Integer(r);
  return *this * pow10(n);
}

std::optional<std::pair<Integer, Integer>> Integer::div_rem(const Integer& a, const Integer& b) {
  if (b.is_zero()) return std::nullopt;
  // INT64_MIN / -1 overflows int64, so it takes the limb path and yields the large quotient 2^63.
  // Built-in division truncates toward zero and gives the remainder the dividend's sign, which
  // matches the limb path.
  if (a.mag_.empty() && b.mag_.empty() && !(a.small_ == INT64_MIN && b.small_ == -1)) {
    return std::pair{Integer(a.small_ / b.small_), Integer(a.small_ % b.small_)};
  }
  auto [q, r] = divmod_mag(a.magnitude(), b.magnitude());
  bool an = a.negative_of();
  // The quotient's sign comes from comparing the two signs; the remainder's sign comes from the
  // dividend.
  return std::pair{from_mag(an != b.negative_of(), std::move(q)), from_mag(an, std::move(r))};
}

std::pair<Integer, int64_t> Integer::floor_div(int64_t d) const {
  if (mag_.empty()) {
    // Converts truncating division to floor division: −7 / 2 gives q = −3 and r = −1, which are
    // adjusted to q = −4 and r = 1. d must be positive.
    int64_t q = small_ / d;
    int64_t r = small_ % d;
    if (r < 0) {
      r += d;
      --q;
    }
    return {Integer(q), r};
  }
  auto [q, r] = *div_rem(*this, Integer(d));
  // The remainder is smaller in magnitude than d, so it always fits int64.
  int64_t rem = *r.to_int64();
  if (rem < 0) {
    rem += d;
    q -= Integer(1);
  }
  return {std::move(q), rem};
}

std::strong_ordering operator<=>(const Integer& a, const Integer& b) {
  int sa = a.sign();
  int sb = b.sign();
  // Differing signs decide the order alone, and this also places zero between the negatives and
  // the positives.
  if (sa != sb) return sa <=> sb;
  if (a.mag_.empty() && b.mag_.empty()) return a.small_ <=> b.small_;
  // A large value has the larger magnitude of any pair with one small value.
  int mag_order;
  if (a.mag_.empty()) {
    mag_order = -1;
  } else if (b.mag_.empty()) {
    mag_order = 1;
  } else {
    mag_order = cmp_mag(a.mag_, b.mag_);
  }
  // Among negatives, the larger magnitude is the smaller value.
  if (sa < 0) mag_order = -mag_order;
  return mag_order <=> 0;
}

}  // namespace rdf::xsd
