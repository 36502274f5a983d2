// Seeds for the hash tables of the term store.
#include "src/model/id_table.h"

#include <atomic>
#include <random>

namespace shacl {

namespace {

uint64_t splitmix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

uint64_t process_seed() {
  std::random_device device;
  return (uint64_t{device()} << 32) ^ device();
}

}  // namespace

uint64_t new_hash_seed() {
  static const uint64_t base = process_seed();
  static std::atomic<uint64_t> counter{0};
  return splitmix64(base + counter.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed));
}

}  // namespace shacl
