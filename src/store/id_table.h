// IdTable: an open-addressing hash set of 32-bit ids whose keys live elsewhere.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/store/huge_pages.h"

namespace shacl {

// Starts bringing the cache line at `p` into cache. An asm statement, not __builtin_prefetch:
// the optimizer may drop a builtin prefetch it inlines into a loop, and then the loop waits for
// each line in turn.
inline void prefetch_line(const void* p) {
#if defined(__x86_64__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

// Whether the processor has PREFETCHW.
bool has_prefetchw();
inline const bool HAS_PREFETCHW = has_prefetchw();

// The same, with the line owned for writing where the processor can (PREFETCHW): a write to
// it, or a compare-and-swap, then does not wait to take the line over from the other caches.
inline void prefetch_line_to_write(const void* p) {
#if defined(__x86_64__)
  if (HAS_PREFETCHW) {
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
    return;
  }
#endif
  prefetch_line(p);
}

// Draws a fresh random seed for one hash table (thread-safe, cheap).
uint64_t new_hash_seed();

// A hash set of 32-bit ids. The table stores only ids and 32 bits of each id's hash (the
// tag, which also picks the home slot, so growing never re-reads the keys); the caller
// hashes keys itself (with `seed()`) and compares candidates by id through its own data,
// passing a predicate to `find`. Holding no pointer to that data, the table stays valid
// when its owner is copied or moved. Linear probing over a power-of-two array of at most
// 2^32 slots, kept at most 3/4 full.
class IdTable {
 public:
  static constexpr uint32_t EMPTY = 0xFFFFFFFF;

  IdTable() : seed_(new_hash_seed()) {}

  uint64_t seed() const { return seed_; }
  size_t size() const { return size_; }
  size_t slot_count() const { return slots_.size(); }

  // The id whose key equals the probe (hash `hash`, `equals(id)` true), or EMPTY.
  template <typename Equals>
  uint32_t find(uint64_t hash, Equals&& equals) const {
    if (slots_.empty()) return EMPTY;
    const uint32_t tag = static_cast<uint32_t>(hash);
    for (size_t i = tag & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.id_plus_one == 0) return EMPTY;
      if (slot.tag == tag && equals(slot.id_plus_one - 1)) return slot.id_plus_one - 1;
    }
  }

  // Brings the home slot of `hash` into cache.
  void prefetch(uint64_t hash) const {
    if (!slots_.empty()) prefetch_line(&slots_[static_cast<uint32_t>(hash) & mask_]);
  }
  // Calls `f` with the id of the first slot from the home slot of `hash` to the end of its
  // cache line whose tag matches: the candidate `find` compares first, when the line
  // `prefetch` brought in holds it. Reads that line, so it comes after `prefetch`; for
  // bringing the candidate's key into cache before `find` compares it.
  template <typename F>
  void with_home_candidate(uint64_t hash, F&& f) const {
    if (slots_.empty()) return;
    const uint32_t tag = static_cast<uint32_t>(hash);
    for (size_t i = tag & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.id_plus_one == 0) return;
      if (slot.tag == tag) return f(slot.id_plus_one - 1);
      if ((reinterpret_cast<uintptr_t>(&slot + 1) & (CACHE_LINE - 1)) == 0) return;
    }
  }

  // The same, ready to be written (by `insert_shared`).
  void prefetch_to_write(uint64_t hash) {
    if (!slots_.empty()) prefetch_line_to_write(&slots_[static_cast<uint32_t>(hash) & mask_]);
  }

  // Makes room for one more id, so that the next `insert` cannot fail. Callers that record a
  // key before inserting its id call it first: running out of memory then leaves no key that
  // the table does not find.
  void make_room() {
    if ((size_ + 1) * 4 > slots_.size() * 3) grow();
  }

  // Adds `id` (not present yet) under `hash`.
  void insert(uint64_t hash, uint32_t id) {
    make_room();
    place(Slot{id + 1, static_cast<uint32_t>(hash)});
    ++size_;
  }

  // Bulk insertion from several threads: `reserve` makes room for `count` more ids (on
  // the worker pool when the table is large), then any number of threads may call
  // `insert_shared` with ids not present yet, and nothing else, until the table's owner
  // calls `inserted(count)`. Where each id lands depends on the threads' timing; what
  // `find` answers does not.
  void reserve(size_t count);
  void insert_shared(uint64_t hash, uint32_t id) {
    const Slot slot{id + 1, static_cast<uint32_t>(hash)};
    for (size_t i = slot.tag & mask_;; i = (i + 1) & mask_) {
      std::atomic_ref<Slot> at(slots_[i]);
      Slot empty{};
      if (at.load(std::memory_order_relaxed).id_plus_one != 0) continue;
      if (at.compare_exchange_strong(empty, slot, std::memory_order_relaxed)) return;
    }
  }
  void inserted(size_t count) { size_ += count; }

 private:
  static constexpr uintptr_t CACHE_LINE = 64;

  // Ids are held plus one, so that an all-zero slot is empty and a new array needs no
  // writing before use.
  struct alignas(8) Slot {
    uint32_t id_plus_one = 0;
    uint32_t tag = 0;
  };

  void place(Slot slot) {
    size_t i = slot.tag & mask_;
    while (slots_[i].id_plus_one != 0) i = (i + 1) & mask_;
    slots_[i] = slot;
  }

  void grow();
  void rebuild(size_t slots);

  ZeroedArray<Slot> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
  uint64_t seed_;
};

}  // namespace shacl
