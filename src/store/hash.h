// Seeded 64-bit hashing of texts and of small records for the store's tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace shacl {

namespace hash_detail {

inline constexpr uint64_t P0 = 0xa0761d6478bd642full;
inline constexpr uint64_t P1 = 0xe7037ed1a0b428dbull;
inline constexpr uint64_t P2 = 0x8ebc6af09c88c6e3ull;
inline constexpr uint64_t P3 = 0x589965cc75374cc3ull;

// Multiplies into 128 bits and folds the halves.
inline uint64_t mum(uint64_t a, uint64_t b) {
  unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

inline uint64_t read64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline uint64_t read32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace hash_detail

// A wyhash-style hash of `text` under `seed`: a few multiplications for short texts,
// 48 bytes per round for long ones.
inline uint64_t hash_text(uint64_t seed, std::string_view text) {
  using namespace hash_detail;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t length = text.size();
  seed ^= mum(seed ^ P0, P1);
  uint64_t a;
  uint64_t b;
  if (length <= 16) {
    if (length >= 4) {
      size_t step = (length >> 3) << 2;
      a = (read32(p) << 32) | read32(p + step);
      b = (read32(p + length - 4) << 32) | read32(p + length - 4 - step);
    } else if (length > 0) {
      a = (uint64_t{p[0]} << 16) | (uint64_t{p[length >> 1]} << 8) | p[length - 1];
      b = 0;
    } else {
      a = b = 0;
    }
  } else {
    size_t i = length;
    if (i > 48) {
      uint64_t seed1 = seed;
      uint64_t seed2 = seed;
      do {
        seed = mum(read64(p) ^ P1, read64(p + 8) ^ seed);
        seed1 = mum(read64(p + 16) ^ P2, read64(p + 24) ^ seed1);
        seed2 = mum(read64(p + 32) ^ P3, read64(p + 40) ^ seed2);
        p += 48;
        i -= 48;
      } while (i > 48);
      seed ^= seed1 ^ seed2;
    }
    while (i > 16) {
      seed = mum(read64(p) ^ P1, read64(p + 8) ^ seed);
      i -= 16;
      p += 16;
    }
    a = read64(p + i - 16);
    b = read64(p + i - 8);
  }
  return mum(P1 ^ length, mum(a ^ P1, b ^ seed));
}

// A hash of two 64-bit words under `seed`.
inline uint64_t hash_words(uint64_t seed, uint64_t a, uint64_t b) {
  using namespace hash_detail;
  return mum(mum(a ^ seed ^ P0, b ^ P1) ^ P2, seed ^ P3);
}

}  // namespace shacl
