// SlotSet: a set of variable slots (small bitset), for the planner's scope analysis.
#pragma once

#include <cstdint>

#include "absl/container/inlined_vector.h"

namespace rdf::sparql {

// Slot s is stored as bit s%64 of word s/64. Trailing words may be zero, so two equal sets can
// hold word vectors of different lengths, and empty() has to scan every word.
class SlotSet {
 public:
  // The vector grows only as far as the slot's word, and new words start at zero. For example,
  // slot 130 makes three words and sets bit 2 of word 2.
  void add(uint32_t slot) {
    size_t w = slot / 64;
    if (w >= words_.size()) words_.resize(w + 1, 0);
    words_[w] |= uint64_t{1} << (slot % 64);
  }
  bool has(uint32_t slot) const {
    size_t w = slot / 64;
    return w < words_.size() && (words_[w] >> (slot % 64) & 1) != 0;
  }
  bool empty() const {
    for (uint64_t w : words_) {
      if (w != 0) return false;
    }
    return true;
  }
  SlotSet& operator|=(const SlotSet& o) {
    if (o.words_.size() > words_.size()) words_.resize(o.words_.size(), 0);
    for (size_t i = 0; i < o.words_.size(); ++i) words_[i] |= o.words_[i];
    return *this;
  }
  // Words past the end of `o` count as zero, so their members are cleared. The vector keeps its
  // own length.
  SlotSet& operator&=(const SlotSet& o) {
    for (size_t i = 0; i < words_.size(); ++i) words_[i] &= i < o.words_.size() ? o.words_[i] : 0;
    return *this;
  }
  friend SlotSet operator|(SlotSet a, const SlotSet& b) { return a |= b; }
  friend SlotSet operator&(SlotSet a, const SlotSet& b) { return a &= b; }
  // True when every member is also in `o`.
  bool subset_of(const SlotSet& o) const {
    for (size_t i = 0; i < words_.size(); ++i) {
      uint64_t other = i < o.words_.size() ? o.words_[i] : 0;
      if ((words_[i] & ~other) != 0) return false;
    }
    return true;
  }
  bool intersects(const SlotSet& o) const { return !(*this & o).empty(); }
  template <typename F>
  void for_each(F f) const {
    for (size_t i = 0; i < words_.size(); ++i) {
      // w &= w - 1 clears the lowest set bit, so each slot is visited once, in ascending order.
      // __builtin_ctzll is only ever called on a nonzero word.
      for (uint64_t w = words_[i]; w != 0; w &= w - 1) {
        f(static_cast<uint32_t>(i * 64 + __builtin_ctzll(w)));
      }
    }
  }

 private:
  // Two inline words hold slots 0 to 127 without a heap allocation.
  absl::InlinedVector<uint64_t, 2> words_;
};

}  // namespace rdf::sparql
