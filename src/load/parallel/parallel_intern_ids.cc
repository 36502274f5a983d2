// Parallel interning, numbering: first places of the missing entries found in hash shards,
// then ids handed out in document order by a prefix sum over the batches.
#include <algorithm>

#include "src/error/error.h"
#include "src/load/parallel/parallel_intern_work.h"

namespace shacl {

using parallel_intern::Ref;
using parallel_intern::SHARD_BITS;
using parallel_intern::SHARDS;
using parallel_intern::entity_hash;
using parallel_intern::format_label;
using parallel_intern::same_entry;

// Each shard finds the first place of each of its entries, and counts the firsts (new
// ids and text bytes) per batch.
void BatchInterner::Work::find_first_places() {
  shards_.resize(SHARDS);
  const size_t batches = work_.size();
  shard_firsts_.assign(SHARDS * batches, FirstCounts{});
  tbb::parallel_for(size_t{0}, SHARDS, [&](size_t s) {
    FirstCounts* firsts = shard_firsts_.data() + s * batches;
    size_t count = 0;
    for (const BatchWork& w : work_) count += w.shard_start[s + 1] - w.shard_start[s];
    std::vector<uint64_t>& table = shards_[s];
    size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    table.assign(slots, 0);
    const size_t mask = slots - 1;
    for (size_t b = 0; b < work_.size(); ++b) {
      BatchWork& w = work_[b];
      for (uint32_t k = w.shard_start[s]; k < w.shard_start[s + 1]; ++k) {
        const uint32_t i = w.by_shard[k];
        Missing& m = w.missing[i];
        const uint64_t place = uint64_t{b} << 32 | i;
        for (size_t slot = m.hash & mask;; slot = (slot + 1) & mask) {
          if (table[slot] == 0) {
            table[slot] = place + 1;
            m.canonical = place;
            firsts[b].count(m);
            break;
          }
          const uint64_t other = table[slot] - 1;
          if (same_entry(entry(other), work_[other >> 32], m, w)) {
            m.canonical = other;
            break;
          }
        }
      }
    }
  });
}

// Whether the texts of this load include `text` as a missing text.
bool BatchInterner::Work::missing_text(std::string_view text, uint32_t hash) const {
  Missing probe;
  probe.kind = NewKind::Text;
  probe.text = text.data();
  probe.length = static_cast<uint32_t>(text.size());
  probe.hash = entity_hash(NewKind::Text, hash, probe.length);
  const std::vector<uint64_t>& table = shards_[probe.hash >> (64 - SHARD_BITS)];
  const size_t mask = table.size() - 1;
  for (size_t slot = probe.hash & mask; table[slot] != 0; slot = (slot + 1) & mask) {
    const uint64_t other = table[slot] - 1;
    if (same_entry(entry(other), work_[other >> 32], probe, work_[0])) return true;
  }
  return false;
}

// Ids for each batch's firsts: the batches' counts summed over the shards, then a prefix
// sum over the batches.
void BatchInterner::Work::count_firsts() {
  const size_t batches = work_.size();
  for (size_t b = 0; b < batches; ++b) {
    FirstCounts& firsts = work_[b].firsts;
    for (size_t s = 0; s < SHARDS; ++s) firsts.add(shard_firsts_[s * batches + b]);
  }
  uint64_t texts = string_count(store_), terms = term_count(store_),
           keys = store_.blank_keys.spans.size(), triple_terms = store_.triple_terms.size();
  size_t triples = triples_.size();
  for (size_t b = 0; b < work_.size(); ++b) {
    BatchWork& w = work_[b];
    w.text_base = next_id(texts, "texts");
    w.term_base = next_id(terms, "terms");
    w.key_base = next_id(keys, "blank-node keys");
    w.triple_base = next_id(triple_terms, "triple terms");
    texts += w.firsts.texts;
    triple_terms += w.firsts.triples;
    terms += w.firsts.terms;
    keys += w.firsts.keys;
    w.triple_at = triples;
    triples += batches_[b].batch->triple_count();
    new_literals_ += w.firsts.literals;
  }
  next_id(texts, "texts");
  next_id(terms, "terms");
  next_id(keys, "blank-node keys");
  next_id(triple_terms, "triple terms");
  new_triples_ = triple_terms - store_.triple_terms.size();
  new_texts_ = texts - string_count(store_);
  new_terms_ = terms - term_count(store_);
  new_keys_ = keys - store_.blank_keys.spans.size();
  triple_count_ = triples;
}

// Ids to this batch's firsts, in their order; the lengths and hashes of the labels of
// new keys.
void BatchInterner::Work::number_firsts(size_t b) {
  BatchWork& w = work_[b];
  uint32_t text = w.text_base, term = w.term_base, key = w.key_base, triple = w.triple_base;
  char label[32];
  for (uint32_t i = 0; i < w.missing.size(); ++i) {
    Missing& m = w.missing[i];
    if (!is_first(m, b, i)) continue;
    switch (m.kind) {
      case NewKind::Text:
        m.id = text++;
        break;
      case NewKind::Iri:
        m.id = term++;
        note_iri_text(w, b, m.a);
        break;
      case NewKind::Literal:
        m.id = term++;
        break;
      case NewKind::Key:
        m.id = key++;
        m.label = text++;
        m.term = term++;
        {
          const std::string_view text(label, format_label(label, m.scope, m.id));
          m.second_hash = text_hash(seed_, text);
          w.firsts.text_bytes += text.size();
        }
        w.blank_list_end = std::max(w.blank_list_end, m.label + 1);
        break;
      case NewKind::Triple:
        m.id = term++;
        m.label = triple++;
        break;
    }
  }
}

// The lookup list of IRIs must reach the text of a new IRI. That text's id is known here
// unless its first place is in an earlier batch, numbered meanwhile: those are read once
// every batch is numbered.
void BatchInterner::Work::note_iri_text(BatchWork& w, size_t b, Ref text) {
  if (!text.pending) {
    w.iri_list_end = std::max(w.iri_list_end, text.value + 1);
    return;
  }
  const uint64_t first = w.missing[text.value].canonical;
  if (first >> 32 != b) {
    w.iri_texts_elsewhere.push_back(first);
    return;
  }
  w.iri_list_end = std::max(w.iri_list_end, entry(first).id + 1);
}

void BatchInterner::Work::place_texts() {
  uint64_t text_at = 0, key_at = 0;
  for (BatchWork& w : work_) {
    w.text_at = text_at;
    w.key_at = key_at;
    text_at += w.firsts.text_bytes;
    key_at += w.firsts.key_bytes;
  }
  text_bytes_ = text_at;
  key_bytes_ = key_at;
}

// Every entry gets the ids of the first equal one (entries a first refers to come
// before it in its batch, so they have theirs when it is met), and w.resolved the id
// that records and entries naming it take.
void BatchInterner::Work::copy_from_firsts(size_t b) {
  BatchWork& w = work_[b];
  w.resolved.resize(w.missing.size());
  for (uint32_t i = 0; i < w.missing.size(); ++i) {
    Missing& m = w.missing[i];
    if (!is_first(m, b, i)) {
      const Missing& first = entry(m.canonical);
      m.id = first.id;
      m.label = first.label;
      m.term = first.term;
    }
    w.resolved[i] = m.kind == NewKind::Key ? m.term : m.id;
  }
}

// Whether a new blank node's stored label is a text the store or this load holds
// elsewhere: the one-by-one road would then not add it as a new text.
bool BatchInterner::Work::label_clashes(size_t b) {
  const BatchWork& w = work_[b];
  char label[32];
  for (uint32_t i = 0; i < w.missing.size(); ++i) {
    const Missing& m = w.missing[i];
    if (m.kind != NewKind::Key || !is_first(m, b, i)) continue;
    const HashedText text{std::string_view(label, format_label(label, m.scope, m.id)),
                          m.second_hash};
    if (find_str(store_, text) || missing_text(text.text, text.hash)) return true;
  }
  return false;
}

}  // namespace shacl
