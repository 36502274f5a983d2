// Sizing the store's tables and lists once for a large load, from its first triples.
#include "src/load/load_estimate.h"

#include <algorithm>

namespace shacl {

namespace {

// Larger projections are not trusted (a table of that many entries takes 16 GiB).
constexpr double MOST_PROJECTED = double{size_t{1} << 30};
// The share of a projection that the string table is sized for. The loaders' estimates come
// from the file size and are generous (for a file of long literals, several times the triples
// and terms it holds), and a table too large touches all its pages all the same; with this
// margin the string table, the largest, ends at most twice the size it needs (its doubling
// would have touched as much), while the generated files' string tables are still sized once.
// The other tables hold a part of the terms only and take the whole projection: with the
// margin the term table of the generated files fell just short of their literals and doubled
// near the end of the load, placing three million entries again.
constexpr double PROJECTED_SHARE = 0.75;

}  // namespace

// Room in each table for the rest of the load, this window (which adds `window`) included:
// the entries per triple that the windows so far added, times the triples the load expects,
// scaled down to the terms it expects where they would exceed them, less what the earlier
// windows added; for the string table with the margin PROJECTED_SHARE. Growing a table by
// doubling touches a new array at each step (all its pages, since entries land everywhere) and
// places every entry again; a table sized once for the whole load does neither. A projection
// that falls short leaves the doubling to do the rest.
TableCounts room_for_load(const TermStore::LoadEstimate& estimate, const TableCounts& window) {
  double scale =
      static_cast<double>(estimate.triples) / static_cast<double>(estimate.seen_triples);
  const double terms = static_cast<double>(estimate.seen_terms) * scale;
  if (estimate.terms != 0 && terms > static_cast<double>(estimate.terms)) {
    scale *= static_cast<double>(estimate.terms) / terms;
  }
  auto room = [&](size_t seen, size_t in_window, double share = 1) {
    const auto projected = static_cast<size_t>(
        std::min(static_cast<double>(seen) * scale * share, MOST_PROJECTED));
    const size_t earlier = seen - in_window;
    return projected > earlier ? std::max(in_window, projected - earlier) : in_window;
  };
  return {room(estimate.seen_texts, window.texts, PROJECTED_SHARE),
          room(estimate.seen_records, window.records),
          room(estimate.seen_triple_terms, window.triple_terms),
          room(estimate.seen_keys, window.keys)};
}

// Room in the store's lists for the rest of the load: what the windows so far added to each
// per triple, times the triples the load expects, without the tables' margin and without the
// cap by the expected terms (the early windows add more new terms per triple than the rest,
// and the loaders' term estimates can fall short). Room nobody writes takes address space but
// no memory, while a list that runs out copies itself whole into a new one twice its size.
void reserve_lists_for_load(TermStore& store, const TermStore::LoadEstimate& estimate) {
  const double scale =
      static_cast<double>(estimate.triples) / static_cast<double>(estimate.seen_triples);
  auto reserve = [&](auto& list, size_t seen) {
    if (seen == 0) return;
    const auto more =
        static_cast<size_t>(std::min(static_cast<double>(seen) * scale, MOST_PROJECTED));
    if (list.capacity() < list.size() + more) list.reserve(list.size() + more);
  };
  reserve(store.terms, estimate.seen_terms);
  reserve(store.spans, estimate.seen_texts);
  reserve(store.iri_by_string, estimate.seen_texts);
  // Blank nodes that have labels (and keys) take a place by label text.
  if (estimate.seen_keys != 0 || !store.blank_by_string.empty()) {
    reserve(store.blank_by_string, estimate.seen_texts);
  }
  reserve(store.blank_keys.spans, estimate.seen_keys);
  reserve(store.blank_keys.terms, estimate.seen_keys);
  reserve(store.triple_terms, estimate.seen_triple_terms);
}

void reserve_for_load(TermStore& store, std::vector<Triple>& list, size_t triples, size_t terms) {
  // At least doubling, so that many small loads into one store still copy each entry a few
  // times at most.
  auto reserve = [](auto& v, size_t more) {
    if (v.capacity() < v.size() + more) v.reserve(std::max(v.size() + more, 2 * v.capacity()));
  };
  reserve(list, triples);
  reserve(store.terms, terms);
  reserve(store.spans, terms);
  reserve(store.iri_by_string, terms);
  store.load_estimate = {.triples = triples, .terms = terms};
}

StoreCounts store_counts(const TermStore& store, size_t triples) {
  return {triples,
          term_count(store),
          {store.string_table.size(), store.term_table.size(), store.triple_table.size(),
           store.blank_keys.table.size()}};
}

void project_after_merge(TermStore& store, const StoreCounts& before, const StoreCounts& after) {
  TermStore::LoadEstimate& estimate = store.load_estimate;
  if (estimate.triples == 0) return;
  estimate.seen_triples += after.triples - before.triples;
  estimate.seen_terms += after.terms - before.terms;
  estimate.seen_texts += after.tables.texts - before.tables.texts;
  estimate.seen_records += after.tables.records - before.tables.records;
  estimate.seen_triple_terms += after.tables.triple_terms - before.tables.triple_terms;
  estimate.seen_keys += after.tables.keys - before.tables.keys;
  if (estimate.seen_triples < TRIPLES_TO_PROJECT) return;
  // What the merges added is in the tables already: the room is for the rest of the load.
  const TableCounts room = room_for_load(estimate, TableCounts{});
  reserve_lists_for_load(store, estimate);
  store.string_table.reserve(room.texts);
  store.term_table.reserve(room.records);
  store.triple_table.reserve(room.triple_terms);
  store.blank_keys.table.reserve(room.keys);
  estimate = {};
}

}  // namespace shacl
