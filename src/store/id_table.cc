// Seeds for the hash tables of the term store.
#include "src/store/id_table.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <random>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "src/error/error.h"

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

bool has_prefetchw() {
#if defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ecx & bit_PRFCHW) != 0;
#else
  return false;
#endif
}

uint64_t new_hash_seed() {
  static const uint64_t base = process_seed();
  static std::atomic<uint64_t> counter{0};
  return splitmix64(base + counter.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed));
}

namespace {
// Tables with fewer slots are rebuilt on the calling thread.
constexpr size_t PARALLEL_REBUILD_SLOTS = size_t{1} << 16;

// Writes a zero to every page of `bytes` bytes at `data` (a fresh mapping) across the pool,
// a huge page's worth per task: so a large new array is faulted in by all threads together,
// and each page by a write, which does not map the shared zero page to copy it right after.
void fault_in_on_pool(void* data, size_t bytes) {
  constexpr size_t PAGE = 4096;
  auto* at = static_cast<volatile char*>(data);
  tbb::parallel_for(size_t{0}, (bytes + HUGE_PAGE - 1) / HUGE_PAGE, [&](size_t h) {
    const size_t end = std::min(bytes, (h + 1) * HUGE_PAGE);
    for (size_t i = h * HUGE_PAGE; i < end; i += PAGE) at[i] = 0;
  });
}
}  // namespace

void IdTable::grow() {
  // Tags are 32 bits, so 2^32 slots is the largest table; the ids run out first.
  if (slots_.size() >= (size_t{1} << 32))
    internal_failure("a hash table of the term store is full");
  rebuild(slots_.empty() ? 16 : slots_.size() * 2);
}

void IdTable::reserve(size_t count) {
  size_t slots = std::max<size_t>(slots_.size(), 16);
  while ((size_ + count) * 4 > slots * 3) slots *= 2;
  if (slots > (size_t{1} << 32)) internal_failure("a hash table of the term store is full");
  if (slots != slots_.size()) rebuild(slots);
}

void IdTable::rebuild(size_t slots) {
  // The new array is made before the old one is touched, so a failed allocation changes nothing.
  ZeroedArray<Slot> grown(slots);
  // However few the old entries, their new places spread over the whole array.
  if (const size_t bytes = slots * sizeof(Slot); bytes >= HUGE_PAGE_MIN_BYTES) {
    fault_in_on_pool(&grown[0], bytes);
  }
  ZeroedArray<Slot> old = std::move(slots_);
  slots_ = std::move(grown);
  mask_ = slots - 1;
  if (slots < PARALLEL_REBUILD_SLOTS) {
    for (size_t i = 0; i < old.size(); ++i) {
      if (old[i].id_plus_one != 0) place(old[i]);
    }
    return;
  }
  // The old entries are placed from the pool, which thereby also touches the new pages.
  tbb::parallel_for(tbb::blocked_range<size_t>(0, old.size(), 4096),
                    [&](const tbb::blocked_range<size_t>& range) {
                      for (size_t i = range.begin(); i < range.end(); ++i) {
                        const Slot& slot = old[i];
                        if (slot.id_plus_one != 0) insert_shared(slot.tag, slot.id_plus_one - 1);
                      }
                    });
}

}  // namespace shacl
