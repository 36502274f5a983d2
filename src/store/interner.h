// TermStore: the interner that turns RDF terms into dense TermIds and texts into StringIds.
//
//   TermStore store = new_term_store();
//   Vocabulary vocab = intern_vocabulary(store);             // ids 0..232
//   TermId s = intern_term(store, rdf::make_iri("http://ex/s"), DATA_BLANK_SCOPE);
//   const Term& t = term_record(store, s);                   // Term::iri(text)
//   std::string_view text = string_text(store, t.text());    // "http://ex/s"
//   TermStore copy = clone_store(store);                     // same ids, then grows apart
//
// A store only grows. Ids are given densely in insertion order, so the same sequence of
// interning calls gives the same ids on every run. Views returned by `string_text` stay
// valid for the store's whole life (texts never move). A store has no lock: one thread
// fills it; a store nobody writes may be read by any number of threads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/term/rdf_term.h"
#include "src/store/hash.h"
#include "src/store/id_table.h"
#include "src/store/term.h"
#include "src/store/text_arena.h"

namespace shacl {

// The id that the next entry of a list holding `count` entries gets. Ids are 32-bit and
// 0xFFFFFFFF is reserved, so a full list is an internal failure naming `what`.
uint32_t next_id(size_t count, std::string_view what);

// Blank-node keys ("{scope}:{label}"): a key's id is its serial number n.
struct BlankKeys {
  TextArena arena;
  BigVector<Span> spans;
  IdTable table;
  // Per serial number, its blank node (the term of the stored label "{scope}:b{n}"), or
  // NO_TERM; may be shorter than `spans`.
  BigVector<TermId> terms;
};

struct TermStore {
  TextArena arena;                    // every interned text
  BigVector<Span> spans;              // per StringId, its place in `arena`
  IdTable string_table;               // StringIds keyed by their text
  BigVector<Term> terms;              // per TermId, its record
  IdTable term_table;                 // TermIds of literals and triple terms, keyed by record
  BigVector<TermId> iri_by_string;    // per StringId, the IRI with that text or NO_TERM
  BigVector<TermId> blank_by_string;  // per StringId, the blank node with that label or NO_TERM
  std::vector<Triple> triple_terms;   // one entry per distinct triple term
  IdTable triple_table;               // positions in `triple_terms`, keyed by the triple
  std::string label_buffer;           // scratch for blank-node keys and labels
  BlankKeys blank_keys;               // serial number per blank-node key
  // A text of the shape of a stored blank-node label ("{scope}:b{n}") was added other
  // than as the label of its blank node.
  bool label_shaped_texts = false;
  // What a large load under way expects to add (0: unknown), and what the windows interned
  // since added to each hash table: once they have shown enough triples, the parallel
  // interning sizes the tables from the two, then clears it.
  struct LoadEstimate {
    size_t triples = 0;
    size_t terms = 0;
    size_t seen_triples = 0, seen_terms = 0;
    size_t seen_texts = 0, seen_records = 0, seen_triple_terms = 0, seen_keys = 0;
  };
  LoadEstimate load_estimate;

  TermStore() = default;
  TermStore(TermStore&&) noexcept = default;
  TermStore& operator=(TermStore&&) noexcept = default;
  // Copies are explicit: use clone_store.
  TermStore(const TermStore&) = delete;
  TermStore& operator=(const TermStore&) = delete;
};

// An empty store whose hash tables have fresh seeds.
TermStore new_term_store();

// A deep copy: every id keeps its value; further interning in either store leaves the
// other untouched and continues numbering (ids, blank serials) from where the source stood.
TermStore clone_store(const TermStore& store);

// The id of `text`, appended when new.
StringId intern_str(TermStore& store, std::string_view text);

// Whether `text` has the shape of a blank node's stored label: digits, ":b", digits.
bool label_shaped(std::string_view text);

// A text with its hash, computed ahead of interning (possibly on another thread) by
// `text_hash` with the store's `string_seed`. The hashed forms of the interning calls
// give exactly the ids of the plain forms; they only save the hashing and let the caller
// prefetch the table slots of terms it will intern soon.
struct HashedText {
  std::string_view text;
  uint32_t hash = 0;
};
inline uint64_t string_seed(const TermStore& store);
uint32_t text_hash(uint64_t string_seed, std::string_view text);
inline HashedText hashed(const TermStore& store, std::string_view text) {
  return {text, text_hash(string_seed(store), text)};
}
StringId intern_str(TermStore& store, HashedText text);
TermId intern_literal(TermStore& store, HashedText lexical, HashedText datatype,
                      std::optional<HashedText> language, std::optional<Direction> direction);
// The last step of intern_literal: the record of a literal whose parts are interned
// (lexical form `lexical`, datatype IRI `datatype`, language tag `language` or NO_STRING),
// found or added. The hashes are those of the texts (the IRI's for the datatype); that
// of the language is ignored without a language.
TermId intern_literal_record(TermStore& store, StringId lexical, uint32_t lexical_hash,
                             TermId datatype, uint32_t datatype_hash, StringId language,
                             uint32_t language_hash, std::optional<Direction> direction);
// Brings into cache what interning the text, the IRI or the literal will read, in steps
// that each read what the step before brought in: `Slots`, the table slots probed first;
// `Entries`, the span of the text, the IRI of the text (prefetch_iri) and the literal's record
// that those slots name; `Texts`, the stored text that span points to, which interning a
// text already held compares. A caller issues the steps for each coming term in this order,
// a few terms apart. Changes nothing.
enum class PrefetchStep : uint8_t { Slots, Entries, Texts };
void prefetch_str(const TermStore& store, uint32_t hash,
                  PrefetchStep step = PrefetchStep::Slots);
void prefetch_iri(const TermStore& store, uint32_t hash, PrefetchStep step);
void prefetch_literal(const TermStore& store, uint32_t lexical, uint32_t datatype,
                      std::optional<uint32_t> language, std::optional<Direction> direction,
                      PrefetchStep step = PrefetchStep::Slots);

// The id of `text` when interned.
std::optional<StringId> find_str(const TermStore& store, std::string_view text);

// Look-ups for bulk interning (parallel_intern.h), which asks them from many threads while
// nobody writes the store, then appends what was missing itself.
std::optional<StringId> find_str(const TermStore& store, HashedText text);
// The term-table hash of a literal record, from the hashes of its texts.
uint64_t literal_record_hash(const TermStore& store, uint32_t lexical_hash, uint32_t datatype_hash,
                             std::optional<uint32_t> language_hash,
                             std::optional<Direction> direction);
std::optional<TermId> find_literal_record(const TermStore& store, const Term& record,
                                          uint64_t hash);
// A triple term: the hash of its (subject, predicate, object) in the triple table, the hash
// of its record (by position in triple_terms) in the term table, and its id when the store
// holds it.
uint64_t triple_table_hash(const TermStore& store, const Triple& triple);
uint64_t triple_record_table_hash(const TermStore& store, uint32_t position);
std::optional<TermId> find_triple_term(const TermStore& store, const Triple& triple);
// A blank-node key ("{scope}:{label}"): its hash in the key table, made from the scope and
// the label's text hash (`text_hash` under `string_seed`) and length, so that a caller who
// has hashed the label need not write the key out; and its serial number when the store
// holds it, found without writing the key out either.
inline uint64_t blank_key_hash(const TermStore& store, uint32_t scope, uint32_t label_hash,
                               size_t label_length);
std::optional<uint32_t> find_blank_key(const TermStore& store, uint32_t scope,
                                       std::string_view label, uint64_t hash);
// Appends the key "{scope}:{label}" to `out`.
void append_blank_key(std::string& out, uint32_t scope, std::string_view label);

// The IRI (blank false) or blank node (blank true) whose text has id `text`, created when
// absent. Only intern_term creates blank nodes; everyone else asks for IRIs.
TermId term_for_string(TermStore& store, StringId text, bool blank);

// The IRI with text `iri`: term_for_string(intern_str(iri), false).
TermId intern_iri(TermStore& store, std::string_view iri);

// The IRI with text `iri` when interned.
std::optional<TermId> find_iri(const TermStore& store, std::string_view iri);

// A literal. Interns, in order: the lexical form, the language (when given), the datatype
// IRI, then the record.
TermId intern_literal(TermStore& store, std::string_view lexical, std::string_view datatype,
                      std::optional<std::string_view> language, std::optional<Direction> direction);

// Any term, inserting what is missing. Blank nodes are keyed by (blank_scope, label) and
// stored under the label "{scope}:b{n}". Triple terms intern subject, predicate, object
// depth first, then the triple; nesting depth is bounded only by memory.
TermId intern_term(TermStore& store, const rdf::RdfTerm& term, uint32_t blank_scope);

// The same with two scopes: blank-node labels that a parser generated (they begin with
// '-', which no document can write) take `generated_scope`, labels written in the
// document `label_scope`.
TermId intern_term(TermStore& store, const rdf::RdfTerm& term, uint32_t generated_scope,
                   uint32_t label_scope);
inline uint32_t scope_of_label(std::string_view label, uint32_t generated_scope,
                               uint32_t label_scope) {
  return !label.empty() && label[0] == '-' ? generated_scope : label_scope;
}

// Any term without inserting. Blank nodes are taken in their exported form ("0_b7" finds
// the node stored as "0:b7"); other labels find nothing.
std::optional<TermId> find_term(const TermStore& store, const rdf::RdfTerm& term);

// The IRI and literal part of find_term; none for blank nodes and triple terms.
std::optional<TermId> find_iri_or_literal(const TermStore& store, const rdf::RdfTerm& term);

inline uint64_t string_seed(const TermStore& store) { return store.string_table.seed(); }

inline uint64_t blank_key_hash(const TermStore& store, uint32_t scope, uint32_t label_hash,
                               size_t label_length) {
  return hash_words(store.blank_keys.table.seed(), uint64_t{scope} | uint64_t{label_length} << 32,
                    label_hash);
}

// Reads. They take only ids this store (or the store it was cloned from) gave out.
inline const Term& term_record(const TermStore& store, TermId id) { return store.terms[id]; }
inline std::string_view string_text(const TermStore& store, StringId id) {
  return store.arena.view(store.spans[id]);
}
inline uint32_t term_count(const TermStore& store) {
  return static_cast<uint32_t>(store.terms.size());
}
inline uint32_t string_count(const TermStore& store) {
  return static_cast<uint32_t>(store.spans.size());
}
// The triple of a Term::Triple record.
inline const Triple& triple_of(const TermStore& store, const Term& term) {
  return store.triple_terms[term.triple_index()];
}

}  // namespace shacl
