// Parallel interning, last step: the store, its tables and the triple list grown once per
// window, then written from the pool.
#include <tbb/parallel_invoke.h>

#include <algorithm>
#include <cstring>

#include "src/load/load_estimate.h"
#include "src/load/parallel/parallel_intern_work.h"

namespace shacl {

using parallel_intern::Ref;
using parallel_intern::PENDING;
using parallel_intern::direction_of;
using parallel_intern::format_label;
using parallel_intern::has_language;

// Claims arena room for the window's text bytes and key bytes in one go. Each batch then copies
// into its own stretch at text_at and key_at, so batches write their bytes in parallel without
// overlapping.
void BatchInterner::Work::grow_store() {
  text_room_ = store_.arena.claim(text_bytes_);
  key_room_ = store_.blank_keys.arena.claim(key_bytes_);
  // The lookup lists grow as term_for_string grows them: to the last text they name.
  uint32_t iri_end = 0, blank_end = 0;
  for (const BatchWork& w : work_) {
    iri_end = std::max(iri_end, w.iri_list_end);
    // A new IRI whose text is first in an earlier batch has its StringId only once numbering ends,
    // so it is read here. The list must reach index id, hence id + 1; an id of 41 needs a length
    // of 42.
    for (uint64_t place : w.iri_texts_elsewhere) iri_end = std::max(iri_end, entry(place).id + 1);
    blank_end = std::max(blank_end, w.blank_list_end);
  }
  // Records are the literals and triple terms, because only those two kinds are inserted into
  // term_table; IRIs are found through iri_by_string instead.
  TableCounts room{new_texts_, new_literals_ + new_triples_, new_triples_, new_keys_};
  // While a load estimate is running, this window's counts are added to it. triple_count_ minus
  // the present size is the number of triples this window adds. Once enough triples are seen, the
  // room is projected for the whole load and the estimate is cleared, so the projection happens
  // only once.
  if (TermStore::LoadEstimate& estimate = store_.load_estimate; estimate.triples != 0) {
    estimate.seen_triples += triple_count_ - triples_.size();
    estimate.seen_terms += new_terms_;
    estimate.seen_texts += room.texts;
    estimate.seen_records += room.records;
    estimate.seen_triple_terms += room.triple_terms;
    estimate.seen_keys += room.keys;
    if (estimate.seen_triples >= TRIPLES_TO_PROJECT) {
      room = room_for_load(estimate, room);
      reserve_lists_for_load(store_, estimate);
      estimate = {};
    }
  }
  // The lists and tables grow side by side on the pool: each growth clears its new entries
  // and takes the page faults of its fresh memory, which would otherwise all fall on the
  // calling thread.
  tbb::parallel_invoke([&] { triples_.resize(triple_count_); },
                       [&] { store_.terms.resize(store_.terms.size() + new_terms_); },
                       [&] {
                         store_.spans.resize(store_.spans.size() + new_texts_);
                         store_.blank_keys.spans.resize(store_.blank_keys.spans.size() + new_keys_);
                         // This must follow the spans resize in the same task, since it sizes the
                         // key-to-term list to the grown span count and fills the new slots with
                         // NO_TERM.
                         store_.blank_keys.terms.resize(store_.blank_keys.spans.size(), NO_TERM);
                         store_.triple_terms.resize(store_.triple_terms.size() + new_triples_);
                       },
                       [&] {
                         // The lookup lists only grow; a window whose texts all fall below the
                         // current length leaves them as they are.
                         if (store_.iri_by_string.size() < iri_end) {
                           store_.iri_by_string.resize(iri_end, NO_TERM);
                         }
                         if (store_.blank_by_string.size() < blank_end) {
                           store_.blank_by_string.resize(blank_end, NO_TERM);
                         }
                       },
                       [&] { store_.string_table.reserve(room.texts); },
                       [&] {
                         store_.term_table.reserve(room.records);
                         store_.triple_table.reserve(room.triple_terms);
                         store_.blank_keys.table.reserve(room.keys);
                       });
}

// Writes every first of batch b into the slots count_firsts and number_firsts gave it. It runs
// after copy_from_firsts, so every pending Ref resolves, and after grow_store, so each slot
// already exists.
void BatchInterner::Work::write_entries(size_t b) {
  BatchWork& w = work_[b];
  uint64_t text_at = w.text_at, key_at = w.key_at;
  auto put_text = [&](std::string_view text) {
    std::memcpy(text_room_.data + text_at, text.data(), text.size());
    Span span{static_cast<uint32_t>(text_room_.start + text_at),
              static_cast<uint32_t>(text.size())};
    text_at += text.size();
    return span;
  };
  char label[32];
  // The table slots of the firsts a few ahead are fetched, ready to be written, while this
  // one is written: the inserts then wait for memory together, not one after the other.
  constexpr uint32_t AHEAD = 32;
  // Only firsts are written, so only their slots are fetched, each by the hash its insert below
  // uses.
  auto prefetch = [&](uint32_t i) {
    const Missing& m = w.missing[i];
    if (!is_first(m, b, i)) return;
    if (m.kind == NewKind::Text) store_.string_table.prefetch_to_write(m.text_hash);
    if (m.kind == NewKind::Literal) store_.term_table.prefetch_to_write(m.record_hash);
    if (m.kind == NewKind::Key) {
      store_.blank_keys.table.prefetch_to_write(m.text_hash);
      store_.string_table.prefetch_to_write(m.second_hash);
    }
  };
  const uint32_t count = static_cast<uint32_t>(w.missing.size());
  // Fetches the first AHEAD slots up front; from then on the loop keeps fetching AHEAD entries
  // ahead of the one it writes.
  for (uint32_t i = 0; i < count && i < AHEAD; ++i) prefetch(i);
  for (uint32_t i = 0; i < count; ++i) {
    if (i + AHEAD < count) prefetch(i + AHEAD);
    const Missing& m = w.missing[i];
    // Entries that are not first took the id of their first equal entry, so they write nothing.
    if (!is_first(m, b, i)) continue;
    switch (m.kind) {
      case NewKind::Text:
        store_.spans[m.id] = put_text(m.first_text());
        store_.string_table.insert_shared(m.text_hash, m.id);
        break;
      case NewKind::Iri: {
        const StringId text = resolve(w, m.a);
        store_.terms[m.id] = Term::iri(text);
        store_.iri_by_string[text] = m.id;
        break;
      }
      case NewKind::Literal: {
        const StringId lexical = resolve(w, m.a);
        const TermId datatype = resolve(w, m.c);
        const bool language = has_language(m.literal);
        // Only language-tagged forms carry a tag; the other forms store NO_STRING.
        const StringId tag = language ? resolve(w, m.b) : NO_STRING;
        const std::optional<Direction> direction = direction_of(m.literal);
        store_.terms[m.id] = Term::literal(lexical, datatype, tag, direction);
        store_.term_table.insert_shared(m.record_hash, m.id);
        break;
      }
      // A new blank node gets three things: its key in the key arena and table, a stored label
      // text "{scope}:b{serial}", and its term. For scope 3 and serial 17 the label is "3:b17".
      // The 32-byte buffer holds the longest case, two ten-digit numbers plus two characters.
      case NewKind::Key: {
        std::string_view key = std::string_view(w.keys).substr(m.key_offset, m.length);
        std::memcpy(key_room_.data + key_at, key.data(), key.size());
        store_.blank_keys.spans[m.id] = Span{static_cast<uint32_t>(key_room_.start + key_at),
                                             static_cast<uint32_t>(key.size())};
        key_at += key.size();
        store_.blank_keys.table.insert_shared(m.text_hash, m.id);
        std::string_view text(label, format_label(label, m.scope, m.id));
        store_.spans[m.label] = put_text(text);
        store_.string_table.insert_shared(m.second_hash, m.label);
        store_.terms[m.term] = Term::blank(m.label);
        store_.blank_keys.terms[m.id] = m.term;
        store_.blank_by_string[m.label] = m.term;
        break;
      }
      case NewKind::Triple: {
        const Triple triple{resolve(w, m.a), resolve(w, m.b), resolve(w, m.c)};
        store_.triple_terms[m.label] = triple;
        store_.triple_table.insert_shared(triple_table_hash(store_, triple), m.label);
        store_.terms[m.id] = Term::triple(m.label);
        store_.term_table.insert_shared(triple_record_table_hash(store_, m.label), m.id);
        break;
      }
    }
  }
}

// Fills ids record by record. An Earlier record copies the id at its offset. A SameAsBefore record
// copies the record three back, the same position in the previous triple: at i = 5 that is ids[2].
// Any other record reads its TermId, or, with the PENDING bit set, the resolved id at the index in
// its low 32 bits.
void BatchInterner::Work::write_triples(size_t b) {
  BatchWork& w = work_[b];
  const TermBatch& batch = *batches_[b].batch;
  Triple* out = triples_.data() + w.triple_at;
  std::vector<TermId>& ids = w.ids;
  if (ids.size() < batch.terms.size()) ids.resize(batch.terms.size());
  for (size_t i = 0; i < batch.terms.size(); ++i) {
    const ChunkTerm& term = batch.terms[i];
    TermId id;
    if (term.kind == ChunkTermKind::Earlier) {
      id = ids[term.offset];
    } else if (term.kind == ChunkTermKind::SameAsBefore) {
      id = ids[i - 3];
    } else {
      const uint64_t r = w.records[i];
      id = r & PENDING ? w.resolved[static_cast<uint32_t>(r)] : static_cast<TermId>(r);
    }
    ids[i] = id;
  }
  // Records are grouped in threes and written from the batch's triple_at; records left over after
  // the last full three form no triple.
  for (size_t t = 0; t + 2 < batch.terms.size(); t += 3) {
    out[t / 3] = Triple{ids[t], ids[t + 1], ids[t + 2]};
  }
}

// Tells each table how many entries insert_shared added, the same counts grow_store reserved for.
void BatchInterner::Work::finish_tables() {
  store_.string_table.inserted(new_texts_);
  store_.term_table.inserted(new_literals_ + new_triples_);
  store_.triple_table.inserted(new_triples_);
  store_.blank_keys.table.inserted(new_keys_);
}

}  // namespace shacl
