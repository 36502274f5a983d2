// Sizing the store's hash tables and lists once for a large load, from what its first
// triples added and the triples the load expects (TermStore::load_estimate).
//
//   reserve_for_load(store, triples, expected_triples, expected_terms);   // before the load
//   ... each merge or window adds to store.load_estimate's seen counts ...
//   once TRIPLES_TO_PROJECT triples are seen: tables sized from room_for_load, lists
//   reserved by reserve_lists_for_load, the estimate cleared.
#pragma once

#include <cstddef>
#include <vector>

#include "src/store/interner.h"

namespace shacl {

// From this many triples on, the triples interned show a load's mix of new entries well
// enough.
inline constexpr size_t TRIPLES_TO_PROJECT = 16384;

// New entries per hash table of the store.
struct TableCounts {
  size_t texts = 0;         // string_table
  size_t records = 0;       // term_table: literals and triple terms
  size_t triple_terms = 0;  // triple_table
  size_t keys = 0;          // blank_keys.table
};

// Room in each table for the rest of the load, a window that adds `window` (counted in the
// estimate's seen entries, not yet in the tables) included.
TableCounts room_for_load(const TermStore::LoadEstimate& estimate, const TableCounts& window);

// Room in the store's lists for the rest of the load.
void reserve_lists_for_load(TermStore& store, const TermStore::LoadEstimate& estimate);

// Room for about `triples` more triples and `terms` more terms (and their texts' spans),
// made once before a large load, so that growing the lists does not copy them again and
// again (and touch twice the memory); and the estimate from which the interning sizes the
// hash tables, whose entries land on every page, once the first triples show the load's mix
// of new entries. The caller clears the estimate when the load ends, however it ends.
void reserve_for_load(TermStore& store, std::vector<Triple>& list, size_t triples, size_t terms);

// What the store's tables and lists hold, to tell what a merge on one thread added.
struct StoreCounts {
  size_t triples = 0;
  size_t terms = 0;
  TableCounts tables;
};
StoreCounts store_counts(const TermStore& store, size_t triples);

// After a merge on one thread took the store from `before` to `after`: adds what it added to
// the load's estimate (when there is one), and once the estimate has seen TRIPLES_TO_PROJECT
// triples, sizes the tables and lists for the rest of the load and clears it.
void project_after_merge(TermStore& store, const StoreCounts& before, const StoreCounts& after);

}  // namespace shacl
