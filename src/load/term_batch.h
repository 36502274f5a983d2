// Statements recorded compactly as term records with hashed texts (TermRecorder), and
// interned into a store in order with the table slots of coming terms prefetched
// (TermMerger). The one-thread load records and merges in small batches; the parallel
// Turtle load records whole chunks on the workers and merges them on the calling thread.
//
//   TermBatch batch;
//   TermRecorder recorder(batch, string_seed(store));
//   recorder.add(s, p, o);                        // per statement, any thread
//   TermMerger merger(store, triples);
//   merger.merge(batch, blank_scope);             // on the store's thread, in order
//
// A subject or predicate equal to the one of the triple before, and a term equal to a
// recent one, are recorded as such, so the merge reuses their ids: interning a term
// again changes nothing, so this gives exactly the ids of interning every occurrence,
// with fewer store look-ups.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/term/rdf_term.h"
#include "src/store/interner.h"
#include "src/store/term.h"

namespace shacl {

// The records of one batch: about 4096 triples, whose records and texts stay in cache
// between recording and merging.
inline constexpr size_t BATCH_RECORDS = 3 * 4096;

enum class ChunkTermKind : uint8_t {
  Iri,           // text: the IRI
  Blank,         // text: the label
  Simple,        // text: the lexical form
  Language,      // text: the lexical form, then the language tag
  LanguageLtr,   // the same, direction ltr
  LanguageRtl,   // the same, direction rtl
  Typed,         // text: the lexical form, then the datatype IRI
  Triple,        // `offset` is a position in `triple_terms`
  SameAsBefore,  // the term at this place of the triple before
  Earlier,       // the term of record number `offset` of this batch
};

// One term of a statement. The hashes are the texts' `text_hash` under the seed the
// recorder was given (IRIs, lexical forms, language tags and datatype IRIs).
struct ChunkTerm {
  uint64_t offset = 0;       // start of the first text in TermBatch::text
  uint32_t first = 0;        // length of the first text
  uint32_t second = 0;       // length of the second text, which follows the first
  uint32_t first_hash = 0;   // hash of the first text
  uint32_t second_hash = 0;  // hash of the second text (language tag or datatype IRI)
  ChunkTermKind kind = ChunkTermKind::Iri;
};

struct TermBatch {
  uint64_t seed = 0;               // the string seed the texts are hashed under
  bool directive_in_body = false;  // a directive the statement scan did not see
  std::string text;
  std::vector<ChunkTerm> terms;  // subject, predicate, object of each triple
  std::vector<rdf::RdfTerm> triple_terms;

  size_t triple_count() const { return terms.size() / 3; }
};

// Fills a TermBatch from a parser's statements.
class TermRecorder {
 public:
  TermRecorder(TermBatch& out, uint64_t string_seed);

  void add(const rdf::RdfTerm& s, const rdf::RdfTerm& p, const rdf::RdfTerm& o);
  // Empties the batch, keeping its buffers; later records refer to nothing before.
  void clear();
  // Moves the batch out and goes on with an empty one, as after clear().
  TermBatch take();
  // The same, going on with `reuse` (emptied; its buffers are kept).
  TermBatch take(TermBatch&& reuse);

 private:
  void record(const rdf::RdfTerm& t);

  static constexpr size_t RECENT = 4096;
  static constexpr uint32_t NO_RECORD = 0xFFFFFFFF;

  // A recently recorded term: its record and bits of its key that tell most other terms
  // apart from it. The table is small enough to stay in cache while a piece is parsed, and
  // is never emptied: a slot's record number is only a guess, checked against the record
  // of that number in the batch being filled. Its slots go by pairs, the one used last
  // first, so that two frequent terms whose keys fall on the same pair both stay.
  struct Recent {
    uint32_t record = NO_RECORD;
    uint32_t check = 0;
  };

  TermBatch& out_;
  uint64_t seed_;
  std::vector<Recent> recent_;  // per pair of slots, the last two terms with that hash
  bool have_previous_ = false;
  rdf::RdfTerm previous_subject_, previous_predicate_;
};

// The datatype IRIs that the literal forms imply, hashed for one store.
struct ImpliedDatatypes {
  ImpliedDatatypes() = default;
  explicit ImpliedDatatypes(const TermStore& store);
  HashedText xsd_string, lang_string, dir_lang_string;
  // The datatype IRI of a recorded literal of form `kind` whose second text is `second`.
  HashedText of(ChunkTermKind kind, HashedText second) const;
};

// Brings into cache what interning, or finding, the recorded term reads: the table slots it
// probes first, or a later step (see PrefetchStep).
void prefetch_recorded(const TermStore& store, const ChunkTerm& term,
                       const ImpliedDatatypes& datatypes,
                       PrefetchStep step = PrefetchStep::Slots);

// Interns the terms of batches in order, as interning each statement's subject,
// predicate and object would, and appends their triples. Successive batches of one
// recorder (cleared in between) continue one another.
class TermMerger {
 public:
  TermMerger(TermStore& store, std::vector<Triple>& triples);

  // A batch hashed under another store's seed is an internal failure.
  void merge(const TermBatch& batch, uint32_t blank_scope) {
    merge(batch, blank_scope, blank_scope);
  }
  // The same with the blank labels that the parser generated ("-1", ...) under
  // `generated_scope` and those written in the document under `label_scope`.
  void merge(const TermBatch& batch, uint32_t generated_scope, uint32_t label_scope);

  // The generated blank labels "-N" of the batches merged from now on are interned as
  // "-(N + shift)": a text parsed in pieces then numbers its blank nodes as one parse
  // of the whole text would.
  void set_blank_shift(uint64_t shift) { blank_shift_ = shift; }

 private:
  TermId intern(const TermBatch& batch, const ChunkTerm& term, uint32_t generated_scope,
                uint32_t label_scope);
  StringId cached_str(HashedText text);

  TermStore& store_;
  std::vector<Triple>& triples_;
  uint64_t blank_shift_ = 0;
  std::vector<TermId> record_ids_;  // per record of the batch, its term
  TermId ids_[3] = {NO_TERM, NO_TERM, NO_TERM};
  rdf::RdfTerm blank_{rdf::BlankNode{}};
  ImpliedDatatypes implied_;
  // Recently interned language tags and datatype IRIs by hash: interning a text again
  // returns its id and changes nothing, so a hit stands for intern_str.
  struct CachedText {
    uint32_t hash = 0;
    StringId id = NO_STRING;
  };
  static constexpr size_t TEXT_CACHE = 64;
  CachedText text_cache_[TEXT_CACHE];
};

}  // namespace shacl
