// Seeds for the hash tables of the term store.
#include "src/model/id_table.h"

#include <atomic>
#include <random>

#include "src/model/error.h"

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

void IdTable::grow() {
  // Tags are 32 bits, so 2^32 slots is the largest table; the ids run out first.
  if (slots_.size() >= (size_t{1} << 32))
    internal_failure("a hash table of the term store is full");
  // The new array is made before the old one is touched, so a failed allocation changes nothing.
  std::vector<Slot, HugePageAllocator<Slot>> grown(slots_.empty() ? 16 : slots_.size() * 2, Slot{});
  std::swap(slots_, grown);
  mask_ = slots_.size() - 1;
  for (const Slot& slot : grown) {
    if (slot.id != EMPTY) place(slot);
  }
}

}  // namespace shacl
