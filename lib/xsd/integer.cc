// Integer arithmetic: inline 64-bit fast paths, schoolbook limb arithmetic and
// Knuth's long division beyond them.
#include "lib/xsd/integer.h"

#include <bit>
#include <charconv>
#include <limits>
#include <system_error>

#include "lib/xsd/lexical.h"

namespace rdf::xsd {
namespace {

using Mag = std::vector<uint32_t>;
using u128 = unsigned __int128;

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

void trim(Mag& m) {
  while (!m.empty() && m.back() == 0) m.pop_back();
}

Mag mag_from_u128(u128 v) {
  Mag m;
  while (v != 0) {
    m.push_back(static_cast<uint32_t>(v));
    v >>= 32;
  }
  return m;
}

int cmp_mag(const Mag& a, const Mag& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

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

Mag mul_mag(const Mag& a, const Mag& b) {
  if (a.empty() || b.empty()) return {};
  Mag r(a.size() + b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < b.size(); ++j) {
      uint64_t t = uint64_t{a[i]} * b[j] + r[i + j] + carry;
      r[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    r[i + b.size()] = static_cast<uint32_t>(carry);
  }
  trim(r);
  return r;
}

// m = m * f + add.
void mul_add_small(Mag& m, uint32_t f, uint32_t add) {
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
  if (cmp_mag(a, b) < 0) return {Mag{}, a};
  if (b.size() == 1) {
    Mag q = a;
    uint32_t r = div_small(q, b[0]);
    return {std::move(q), r == 0 ? Mag{} : Mag{r}};
  }
  const size_t n = b.size();
  const size_t m = a.size() - n;
  const int s = std::countl_zero(b.back());
  auto shl = [s](uint32_t hi, uint32_t lo) -> uint32_t {
    return s == 0 ? hi : static_cast<uint32_t>((hi << s) | (lo >> (32 - s)));
  };
  Mag vn(n), un(a.size() + 1);
  for (size_t i = n - 1; i > 0; --i) vn[i] = shl(b[i], b[i - 1]);
  vn[0] = b[0] << s;
  un[a.size()] = s == 0 ? 0 : a.back() >> (32 - s);
  for (size_t i = a.size() - 1; i > 0; --i) un[i] = shl(a[i], a[i - 1]);
  un[0] = a[0] << s;

  constexpr uint64_t BASE = uint64_t{1} << 32;
  Mag q(m + 1);
  for (size_t j = m + 1; j-- > 0;) {
    uint64_t num = (uint64_t{un[j + n]} << 32) | un[j + n - 1];
    uint64_t qhat = num / vn[n - 1];
    uint64_t rhat = num % vn[n - 1];
    while (qhat >= BASE || qhat * vn[n - 2] > ((rhat << 32) | un[j + n - 2])) {
      --qhat;
      rhat += vn[n - 1];
      if (rhat >= BASE) break;
    }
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
  Mag r(n);
  for (size_t i = 0; i < n; ++i) {
    r[i] = s == 0 ? un[i] : static_cast<uint32_t>((un[i] >> s) | (un[i + 1] << (32 - s)));
  }
  trim(q);
  trim(r);
  return {std::move(q), std::move(r)};
}

uint64_t unsigned_abs(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : v; }

}  // namespace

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

Integer::Mag Integer::magnitude() const {
  if (!mag_.empty()) return mag_;
  return mag_from_u128(unsigned_abs(small_));
}

Integer Integer::from_u64(uint64_t v) {
  if (v <= uint64_t{INT64_MAX}) return Integer(static_cast<int64_t>(v));
  return from_mag(false, mag_from_u128(v));
}

Integer Integer::from_i128(__int128 v) {
  if (v >= INT64_MIN && v <= INT64_MAX) return Integer(static_cast<int64_t>(v));
  return from_mag(v < 0, mag_from_u128(v < 0 ? u128{0} - static_cast<u128>(v) : v));
}

std::optional<Integer> Integer::parse(std::string_view text) {
  bool negative = lexical::take_sign(text);
  if (text.empty() || lexical::digits_end(text, 0) != text.size()) return std::nullopt;
  return from_digits(text, negative);
}

Integer Integer::from_digits(std::string_view digits, bool negative) {
  size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return Integer();
  digits.remove_prefix(first);
  if (digits.size() <= 18) {
    int64_t v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return Integer(negative ? -v : v);
  }
  Mag m;
  size_t head = digits.size() % 9 == 0 ? 9 : digits.size() % 9;
  for (size_t pos = 0; pos < digits.size();) {
    size_t len = pos == 0 ? head : 9;
    uint32_t chunk = 0;
    for (size_t i = pos; i < pos + len; ++i)
      chunk = chunk * 10 + static_cast<uint32_t>(digits[i] - '0');
    mul_add_small(m, pos == 0 ? 1 : 1000000000u, chunk);
    pos += len;
  }
  return from_mag(negative, std::move(m));
}

Integer Integer::pow10(uint32_t exponent) {
  if (exponent <= 18) return Integer(POW10[exponent]);
  Mag m{1};
  for (; exponent >= 9; exponent -= 9) mul_add_small(m, 1000000000u, 0);
  mul_add_small(m, static_cast<uint32_t>(POW10[exponent]), 0);
  return from_mag(false, std::move(m));
}

int Integer::sign() const {
  if (mag_.empty()) return (small_ > 0) - (small_ < 0);
  return negative_ ? -1 : 1;
}

std::optional<int64_t> Integer::to_int64() const {
  if (mag_.empty()) return small_;
  return std::nullopt;
}

std::optional<__int128> Integer::to_i128() const {
  if (mag_.empty()) return small_;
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
  std::string text = to_string();
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc::result_out_of_range) {
    return negative_ ? -std::numeric_limits<double>::infinity()
                     : std::numeric_limits<double>::infinity();
  }
  return v;
}

float Integer::to_float() const {
  std::string text = to_string();
  float v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc::result_out_of_range) {
    return sign() < 0 ? -std::numeric_limits<float>::infinity()
                      : std::numeric_limits<float>::infinity();
  }
  return v;
}

void Integer::append_to(std::string& out) const {
  if (mag_.empty()) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, small_);
    out.append(buffer, end);
    return;
  }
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
    uint64_t u = unsigned_abs(small_);
    uint32_t n = 1;
    while (u >= 10) {
      u /= 10;
      ++n;
    }
    return n;
  }
  return static_cast<uint32_t>(to_string().size() - (negative_ ? 1 : 0));
}

Integer Integer::operator-() const {
  if (mag_.empty()) {
    if (small_ == INT64_MIN) return from_mag(false, magnitude());
    return Integer(-small_);
  }
  return from_mag(!negative_, mag_);
}

Integer Integer::abs() const { return sign() < 0 ? -*this : *this; }

Integer Integer::add_signed(bool an, const Mag& am, bool bn, const Mag& bm) {
  if (an == bn) return from_mag(an, add_mag(am, bm));
  int c = cmp_mag(am, bm);
  if (c == 0) return Integer();
  return c > 0 ? from_mag(an, sub_mag(am, bm)) : from_mag(bn, sub_mag(bm, am));
}

Integer operator+(const Integer& a, const Integer& b) {
  int64_t r;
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
  return Integer::add_signed(a.negative_of(), a.magnitude(), !b.negative_of(), b.magnitude());
}

Integer operator*(const Integer& a, const Integer& b) {
  int64_t r;
  if (a.mag_.empty() && b.mag_.empty() && !__builtin_mul_overflow(a.small_, b.small_, &r)) {
    return Integer(r);
  }
  return Integer::from_mag(a.negative_of() != b.negative_of(),
                           mul_mag(a.magnitude(), b.magnitude()));
}

Integer Integer::scaled_up(uint32_t n) const {
  if (n == 0 || is_zero()) return *this;
  int64_t r;
  if (mag_.empty() && n <= 18 && !__builtin_mul_overflow(small_, POW10[n], &r)) return Integer(r);
  return *this * pow10(n);
}

std::optional<std::pair<Integer, Integer>> Integer::div_rem(const Integer& a, const Integer& b) {
  if (b.is_zero()) return std::nullopt;
  if (a.mag_.empty() && b.mag_.empty() && !(a.small_ == INT64_MIN && b.small_ == -1)) {
    return std::pair{Integer(a.small_ / b.small_), Integer(a.small_ % b.small_)};
  }
  auto [q, r] = divmod_mag(a.magnitude(), b.magnitude());
  bool an = a.negative_of();
  return std::pair{from_mag(an != b.negative_of(), std::move(q)), from_mag(an, std::move(r))};
}

std::pair<Integer, int64_t> Integer::floor_div(int64_t d) const {
  if (mag_.empty()) {
    int64_t q = small_ / d;
    int64_t r = small_ % d;
    if (r < 0) {
      r += d;
      --q;
    }
    return {Integer(q), r};
  }
  auto [q, r] = *div_rem(*this, Integer(d));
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
  if (sa < 0) mag_order = -mag_order;
  return mag_order <=> 0;
}

}  // namespace rdf::xsd
