// The working state of BatchInterner (parallel_intern.h) for one window of batches: what
// each batch looked up, what it lacks, and the steps that number and write it. Private to
// parallel_intern*.cc.
#pragma once

#include <tbb/parallel_for.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/store/hash.h"
#include "src/store/interner.h"
#include "src/load/parallel/parallel_intern.h"
#include "src/store/term.h"
#include "src/load/term_batch.h"
#include "src/store/text_arena.h"

namespace shacl {
namespace parallel_intern {

constexpr unsigned SHARD_BITS = 6;
constexpr size_t SHARDS = size_t{1} << SHARD_BITS;
// Marks an entry of BatchWork::records that names a missing entry instead of a TermId.
constexpr uint64_t PENDING = uint64_t{1} << 32;

enum class NewKind : uint8_t { Text, Iri, Literal, Key, Triple };

// A StringId or TermId, or (pending) the missing entry of the same batch that will get it.
struct Ref {
  uint32_t value = 0;
  bool pending = false;
};

// A blank node's key "{scope}:{label}", not written out: its scope, its label (the text
// written in the batch, or a generated label "-N" shifted, held here) and its hash.
struct BlankKey {
  const char* written = nullptr;
  uint64_t hash = 0;  // the key table's
  uint32_t length = 0;
  uint32_t scope = 0;
  uint32_t shifted_length = 0;  // a shifted label's, in `shifted`
  char shifted[24];

  std::string_view label() const {
    return shifted_length != 0 ? std::string_view(shifted, shifted_length)
                               : std::string_view(written, length);
  }
};

// Something the store lacks, at one place in a batch.
struct Missing {
  uint64_t hash = 0;                     // identity: shard and slot of the first places
  const char* text = nullptr;            // Text, Iri: the text; Literal: the lexical form
  const char* second_text_at = nullptr;  // Literal: the language tag or datatype IRI
  uint64_t key_offset = 0;   // Key, Triple: where its text starts in BatchWork::keys (a key
                             // "{scope}:{label}", or a triple term written out whole)
  uint32_t length = 0;       // of the (first) text
  uint32_t second = 0;       // Literal: length of the language tag or datatype IRI
  uint32_t text_hash = 0;    // Text, Iri: the string hash; Literal: the lexical form's;
                             // Key: the key table's hash
  uint32_t second_hash = 0;  // Literal: hash of the language tag or datatype IRI; Key: the
                             // string hash of its stored label, once numbered
  uint32_t scope = 0;        // Key
  NewKind kind = NewKind::Text;
  ChunkTermKind literal = ChunkTermKind::Simple;  // Literal: which form
  Ref a, b, c;               // Iri: a its text. Literal: a lexical, b language, c datatype IRI.
                             // Triple: subject, predicate, object
  uint64_t canonical = 0;    // (batch << 32) | index of the first equal entry
  uint32_t id = 0;           // Text: StringId; Iri, Literal, Triple: TermId; Key: serial number
  uint32_t label = 0;        // Key: StringId of its stored label; Triple: its position
  uint32_t term = 0;         // Key: TermId of the blank node
  uint64_t record_hash = 0;  // Literal: the term-table hash of its record

  std::string_view first_text() const { return {text, length}; }
  std::string_view second_text() const { return {second_text_at, second}; }
};

// The firsts of a batch (or of the part of a batch in one shard): new ids and text bytes.
struct FirstCounts {
  uint32_t texts = 0, terms = 0, keys = 0, literals = 0, triples = 0;
  uint64_t text_bytes = 0, key_bytes = 0;

  void count(const Missing& m) {
    switch (m.kind) {
      case NewKind::Text:
        ++texts;
        text_bytes += m.length;
        break;
      case NewKind::Iri:
        ++terms;
        break;
      case NewKind::Literal:
        ++terms;
        ++literals;
        break;
      case NewKind::Key:
        ++keys;
        ++texts;
        ++terms;
        key_bytes += m.length;
        break;
      case NewKind::Triple:
        ++triples;
        ++terms;
        break;
    }
  }
  void add(const FirstCounts& o) {
    texts += o.texts;
    terms += o.terms;
    keys += o.keys;
    literals += o.literals;
    triples += o.triples;
    text_bytes += o.text_bytes;
    key_bytes += o.key_bytes;
  }
};

// Per batch: its look-ups, missing entries and, once counted, its share of the new ids.
struct BatchWork {
  std::vector<uint64_t> records;  // per record: its TermId, or PENDING | missing index
  std::vector<Missing> missing;
  std::vector<uint32_t> resolved;  // per missing entry, its id (a key: its blank node's)
  std::vector<TermId> ids;         // per record, its term (kept, not cleared, between windows)
  std::string keys;  // keys of the batch's blank nodes (found or missing), and of missing
                     // triple terms
  std::vector<uint32_t> by_shard;  // missing indices grouped by shard, ascending in each
  uint32_t shard_start[SHARDS + 1] = {};
  bool serial = false;
  bool label_shaped = false;  // a missing text has the shape of a stored blank-node label
  // Firsts of this batch (text_bytes: with the labels of its new blank nodes) and where
  // their ids and texts start.
  FirstCounts firsts;
  uint32_t text_base = 0, term_base = 0, key_base = 0, triple_base = 0;
  uint64_t text_at = 0, key_at = 0;
  size_t triple_at = 0;
  uint32_t iri_list_end = 0, blank_list_end = 0;  // lookup lists must reach these lengths
  std::vector<uint64_t> iri_texts_elsewhere;      // ... and the ids of these firsts plus one
  // Language tags and datatype IRIs met last, by hash, that the store holds.
  struct Known {
    uint32_t hash = 0;
    std::string_view text;
    Ref text_ref;
    uint32_t iri = NO_TERM;
  };
  static constexpr size_t KNOWN = 16;
  Known known[KNOWN];

  void reset() {
    missing.clear();
    keys.clear();
    serial = false;
    label_shaped = false;
    firsts = FirstCounts{};
    iri_list_end = blank_list_end = 0;
    iri_texts_elsewhere.clear();
    for (Known& k : known) k = Known{};
  }
};

inline uint64_t entity_hash(NewKind kind, uint32_t hash, uint32_t length, uint32_t hash2 = 0,
                            uint32_t length2 = 0, uint8_t form = 0) {
  return hash_words(0x9E3779B97F4A7C15ull * (1 + static_cast<uint64_t>(kind) * 8 + form),
                    uint64_t{hash} | uint64_t{length} << 32,
                    uint64_t{hash2} | uint64_t{length2} << 32);
}

inline bool same_entry(const Missing& x, const BatchWork& wx, const Missing& y,
                       const BatchWork& wy) {
  if (x.hash != y.hash || x.kind != y.kind || x.length != y.length) return false;
  switch (x.kind) {
    case NewKind::Text:
    case NewKind::Iri:
      return x.first_text() == y.first_text();
    case NewKind::Literal:
      return x.literal == y.literal && x.second == y.second && x.first_text() == y.first_text() &&
             x.second_text() == y.second_text();
    case NewKind::Key:
    case NewKind::Triple:
      return std::string_view(wx.keys).substr(x.key_offset, x.length) ==
             std::string_view(wy.keys).substr(y.key_offset, y.length);
  }
  return false;
}

inline std::optional<Direction> direction_of(ChunkTermKind kind) {
  if (kind == ChunkTermKind::LanguageLtr) return Direction::Ltr;
  if (kind == ChunkTermKind::LanguageRtl) return Direction::Rtl;
  return std::nullopt;
}

inline bool has_language(ChunkTermKind kind) {
  return kind == ChunkTermKind::Language || kind == ChunkTermKind::LanguageLtr ||
         kind == ChunkTermKind::LanguageRtl;
}

// "{scope}:b{n}" into `out`; its length.
inline size_t format_label(char* out, uint32_t scope, uint32_t n) {
  char* at = std::to_chars(out, out + 10, scope).ptr;
  *at++ = ':';
  *at++ = 'b';
  at = std::to_chars(at, at + 10, n).ptr;
  return static_cast<size_t>(at - out);
}

}  // namespace parallel_intern

class BatchInterner::Work {
  using BatchWork = parallel_intern::BatchWork;
  using FirstCounts = parallel_intern::FirstCounts;
  using Missing = parallel_intern::Missing;
  using NewKind = parallel_intern::NewKind;
  using Ref = parallel_intern::Ref;

 public:
  Work(TermStore& store, std::vector<Triple>& triples) : store_(store), triples_(triples) {}
  // Interns the window's batches; false when they hold what only the one-by-one road interns.
  bool run(std::span<const BatchToIntern> batches);

 private:
  template <typename F>
  void each_batch(F&& f) {
    tbb::parallel_for(size_t{0}, batches_.size(), [&](size_t b) { f(b); });
  }

  // --- Look-ups in the store as it stands.
  uint32_t add(BatchWork& w, Missing m);
  static BatchWork::Known& known(BatchWork& w, HashedText t);
  // A missing text or IRI.
  static Missing named(NewKind kind, HashedText t);
  Ref text(BatchWork& w, HashedText t);
  // The IRI's TermId, or the missing entry of the IRI (a Ref to a term).
  Ref iri(BatchWork& w, HashedText t);
  Ref literal(BatchWork& w, const ChunkTerm& recorded, HashedText first, HashedText second);
  // The key of the blank node written `written` (whose text hash is `written_hash`) in
  // the batch, made in `k` (in place: the key is large).
  void blank_key(const BatchToIntern& in, std::string_view written, uint32_t written_hash,
                 parallel_intern::BlankKey& k) const;
  // The blank node's id, or its missing key (whose text is then written to w.keys).
  Ref blank(BatchWork& w, const parallel_intern::BlankKey& k);
  // Appends `text` to `out` as one unambiguous field: a tag, its length, ':', the text.
  static void field(std::string& out, char tag, std::string_view text);
  // A part of a triple term: its id or missing entry, its identity written to `key`.
  Ref part(BatchWork& w, const BatchToIntern& in, const rdf::RdfTerm& term, std::string& key);
  // A triple term: subject, predicate and object depth first, then the triple itself, as
  // intern_term takes them. Its identity, written to `key`, is the whole term written out
  // with the keys of its blank nodes.
  Ref triple_term(BatchWork& w, const BatchToIntern& in, const rdf::RdfTerm& term,
                  std::string& key);
  void look_up(size_t b);
  // Groups the batch's missing entries by shard, keeping their order in each.
  static void group_by_shard(BatchWork& w);

  // --- First places, sharded by hash.
  const Missing& entry(uint64_t place) const {
    return work_[place >> 32].missing[static_cast<uint32_t>(place)];
  }
  // Each shard finds the first place of each of its entries, and counts the firsts (new
  // ids and text bytes) per batch.
  void find_first_places();
  // Whether the texts of this load include `text` as a missing text.
  bool missing_text(std::string_view text, uint32_t hash) const;

  // --- Counting and numbering the firsts.
  static bool is_first(const Missing& m, size_t b, uint32_t i) {
    return m.canonical == (uint64_t{b} << 32 | i);
  }
  // Ids for each batch's firsts: the batches' counts summed over the shards, then a prefix
  // sum over the batches.
  void count_firsts();
  // Ids to this batch's firsts, in their order; the lengths and hashes of the labels of
  // new keys.
  void number_firsts(size_t b);
  // The lookup list of IRIs must reach the text of a new IRI. That text's id is known here
  // unless its first place is in an earlier batch, numbered meanwhile: those are read once
  // every batch is numbered.
  void note_iri_text(BatchWork& w, size_t b, Ref text);
  void place_texts();
  // Every entry gets the ids of the first equal one (entries a first refers to come
  // before it in its batch, so they have theirs when it is met), and w.resolved the id
  // that records and entries naming it take.
  void copy_from_firsts(size_t b);
  // Whether a new blank node's stored label is a text the store or this load holds
  // elsewhere: the one-by-one road would then not add it as a new text. Only asked when
  // the store or this load holds a text of a label's shape.
  bool label_clashes(size_t b);

  // --- Writing the store and the triples.
  // A StringId or TermId, once copy_from_firsts has filled w.resolved.
  static uint32_t resolve(const BatchWork& w, Ref ref) {
    return ref.pending ? w.resolved[ref.value] : ref.value;
  }
  void grow_store();
  void write_entries(size_t b);
  void write_triples(size_t b);
  void finish_tables();

  TermStore& store_;
  std::vector<Triple>& triples_;
  std::span<const BatchToIntern> batches_;
  // Kept from window to window, so that their memory is reused.
  std::vector<BatchWork> work_;
  std::vector<std::vector<uint64_t>> shards_;
  std::vector<FirstCounts> shard_firsts_;  // per shard, per batch
  uint64_t seed_ = 0;
  ImpliedDatatypes implied_;
  size_t new_texts_ = 0, new_terms_ = 0, new_keys_ = 0, new_literals_ = 0, new_triples_ = 0;
  size_t triple_count_ = 0;
  uint64_t text_bytes_ = 0, key_bytes_ = 0;
  TextArena::Room text_room_, key_room_;
};

}  // namespace shacl
