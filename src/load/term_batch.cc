// TermRecorder and TermMerger: compact statement records, and their ordered interning.
#include "src/load/term_batch.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "src/error/error.h"
#include "src/store/hash.h"

namespace shacl {

namespace {
// How many records ahead of the one being interned the merge prefetches table slots, the
// entries they name, and the texts of those entries: each step reads what the one before
// brought in.
constexpr size_t PREFETCH_DISTANCE = 48;
// For record i the texts are asked for when the loop is 16 records before it, its entries 32
// before, and its table slot 48 before.
constexpr size_t ENTRIES_DISTANCE = 32;
constexpr size_t TEXTS_DISTANCE = 16;

// A generated label "-N" as "-(N + shift)"; any other label as it is.
void shift_label(std::string& label, uint64_t shift) {
  uint64_t n = 0;
  const char* end = label.data() + label.size();
  // Example: "-7" with shift 100 becomes "-107". Labels such as "-", "-7a" and "b7" stay as they
  // are, and so does a number too large for uint64_t, which from_chars reports as out of range.
  if (label.size() < 2 || label[0] != '-') return;
  auto [at, error] = std::from_chars(label.data() + 1, end, n);
  if (error != std::errc() || at != end) return;
  label.resize(1);
  label += std::to_string(n + shift);
}

// Only blank node labels change. A triple term is rebuilt with its subject and object shifted in
// depth and its predicate kept; any other term is returned unchanged.
rdf::RdfTerm shift_labels(const rdf::RdfTerm& term, uint64_t shift) {
  if (term.is_blank()) {
    rdf::BlankNode blank = term.blank();
    shift_label(blank.label, shift);
    return blank;
  }
  if (!term.is_triple()) return term;
  const rdf::TripleParts& parts = *term.triple().parts;
  return rdf::make_triple(shift_labels(parts.subject, shift), parts.predicate,
                          shift_labels(parts.object, shift));
}
}  // namespace

// The batch is stamped with the seed its text hashes were made with; TermMerger::merge compares
// that seed with the store's.
TermRecorder::TermRecorder(TermBatch& out, uint64_t string_seed)
    : out_(out), seed_(string_seed), recent_(RECENT) {
  out_.seed = string_seed;
}

// have_previous_ is reset so the first statement of the next batch records its subject and
// predicate in full. SameAsBefore may only refer to a statement in the same batch. recent_ is not
// cleared here; holds guards against its stale record numbers.
void TermRecorder::clear() {
  out_.text.clear();
  out_.terms.clear();
  out_.triple_terms.clear();
  have_previous_ = false;
}

// The finished batch moves out and `reuse` takes its place, keeping its buffers' capacity. Seed
// and directive_in_body are reset before clear empties it.
TermBatch TermRecorder::take(TermBatch&& reuse) {
  TermBatch done = std::move(out_);
  out_ = std::move(reuse);
  out_.seed = seed_;
  out_.directive_in_body = false;
  clear();
  return done;
}

// Without a batch to reuse, the new one is reserved to the sizes of the one just taken.
TermBatch TermRecorder::take() {
  TermBatch done = std::move(out_);
  out_ = TermBatch();
  out_.seed = seed_;
  out_.text.reserve(done.text.size());
  out_.terms.reserve(done.terms.size());
  clear();
  return done;
}

// Three records per statement. A subject or predicate equal to that of the previous statement
// becomes a SameAsBefore marker. Example: (s,p,o1) then (s,p,o2) records s, p, o1, Same, Same, o2.
void TermRecorder::add(const rdf::RdfTerm& s, const rdf::RdfTerm& p, const rdf::RdfTerm& o) {
  if (have_previous_ && s == previous_subject_) {
    out_.terms.push_back({.kind = ChunkTermKind::SameAsBefore});
  } else {
    record(s);
    previous_subject_ = s;
  }
  if (have_previous_ && p == previous_predicate_) {
    out_.terms.push_back({.kind = ChunkTermKind::SameAsBefore});
  } else {
    record(p);
    previous_predicate_ = p;
  }
  // Set only after both comparisons, so the first statement after clear is never compared with
  // stale previous terms.
  have_previous_ = true;
  record(o);
}

void TermRecorder::record(const rdf::RdfTerm& t) {
  ChunkTerm term;
  std::string_view first;
  std::string_view second;
  if (t.is_iri()) {
    term.kind = ChunkTermKind::Iri;
    first = t.iri().text;
  } else if (t.is_blank()) {
    term.kind = ChunkTermKind::Blank;
    first = t.blank().label;
  } else if (t.is_literal()) {
    const rdf::Literal& l = t.literal();
    first = l.lexical;
    if (l.has_language()) {
      term.kind = !l.direction                          ? ChunkTermKind::Language
                  : *l.direction == rdf::Direction::Ltr ? ChunkTermKind::LanguageLtr
                                                        : ChunkTermKind::LanguageRtl;
      second = l.language;
    } else if (l.datatype.empty()) {
      term.kind = ChunkTermKind::Simple;
    } else {
      term.kind = ChunkTermKind::Typed;
      second = l.datatype;
    }
  } else {
    // Terms that are none of IRI, blank node or literal are stored whole in triple_terms, with
    // `offset` as their index. They are neither hashed nor matched against recent records.
    term.kind = ChunkTermKind::Triple;
    term.offset = out_.triple_terms.size();
    out_.triple_terms.push_back(t);
    out_.terms.push_back(term);
    return;
  }
  // Lengths are stored in the 32-bit fields first and second, so a longer text cannot be recorded.
  if (first.size() > UINT32_MAX || second.size() > UINT32_MAX) {
    internal_failure("a term text longer than 4 GiB");
  }
  // The texts are hashed where the parser holds them and copied into the batch only when
  // they are not those of a recent record.
  const uint32_t first_hash = text_hash(seed_, first);
  // An absent second text hashes as 0, and its length 0 keeps it apart in the key.
  const uint32_t second_hash = second.empty() ? 0 : text_hash(seed_, second);
  term.first = static_cast<uint32_t>(first.size());
  term.second = static_cast<uint32_t>(second.size());
  term.first_hash = first_hash;
  term.second_hash = second_hash;
  // A term met recently is recorded as a reference to its first record.
  const uint64_t key = hash_words(static_cast<uint64_t>(term.kind),
                                  uint64_t{first_hash} | uint64_t{second_hash} << 32,
                                  uint64_t{first.size()} | uint64_t{second.size()} << 32);
  // The low bits of the key choose a pair of slots, and the high 32 bits are kept as a check. A
  // slot whose check differs is rejected before its record is read.
  Recent* set = &recent_[(key & (RECENT / 2 - 1)) * 2];
  const auto check = static_cast<uint32_t>(key >> 32);
  // A slot may hold a record number of a batch taken before: the record of that number in
  // this batch, if there is one, is compared all the same, and only an equal term is taken.
  auto holds = [&](const Recent& slot) {
    if (slot.check != check || slot.record >= out_.terms.size()) return false;
    const ChunkTerm& seen = out_.terms[slot.record];
    // (Lengths compared as size_t: compared field by field with the record being built,
    // the compiler joins the two lengths into one load through the stack, which stalls.)
    if (seen.kind != term.kind || seen.first_hash != first_hash ||
        seen.second_hash != second_hash || size_t{seen.first} != first.size() ||
        size_t{seen.second} != second.size()) {
      return false;
    }
    // A record's texts sit back to back from its offset: first, then second, as appended below.
    const char* text = out_.text.data() + seen.offset;
    return std::memcmp(text, first.data(), first.size()) == 0 &&
           (second.empty() || std::memcmp(text + first.size(), second.data(), second.size()) == 0);
  };
  // A hit in either slot records an Earlier reference to the record number the slot holds, without
  // copying text.
  if (holds(set[0])) {
    out_.terms.push_back({.offset = set[0].record, .kind = ChunkTermKind::Earlier});
    return;
  }
  if (holds(set[1])) {
    std::swap(set[0], set[1]);  // the one used last goes first
    out_.terms.push_back({.offset = set[0].record, .kind = ChunkTermKind::Earlier});
    return;
  }
  // On a miss the texts are copied and this record takes the first slot. The former first slot
  // moves to the second, and the former second is dropped.
  term.offset = out_.text.size();
  out_.text.append(first);
  out_.text.append(second);
  set[1] = set[0];  // the one used least recently gives way
  set[0] = {static_cast<uint32_t>(out_.terms.size()), check};
  out_.terms.push_back(term);
}

TermMerger::TermMerger(TermStore& store, std::vector<Triple>& triples)
    : store_(store), triples_(triples), implied_(store) {}

// Hashes in the batch were made with the recorder's seed. They are only valid against the store
// when that seed equals the store's, so a mismatch fails before anything is interned.
void TermMerger::merge(const TermBatch& batch, uint32_t generated_scope, uint32_t label_scope) {
  const size_t n = batch.terms.size();
  if (n > 0 && batch.seed != string_seed(store_)) {
    internal_failure("statements hashed for another store");
  }
  // n records hold n / 3 statements. Growth at least doubles capacity: capacity 100, size 90 and n
  // 60 need 110, so 200 is reserved.
  if (triples_.capacity() < triples_.size() + n / 3) {
    triples_.reserve(std::max(2 * triples_.capacity(), triples_.size() + n / 3));
  }
  // record_ids_ maps each record number to its TermId, which is what an Earlier record's offset is
  // looked up in.
  record_ids_.resize(n);
  auto prefetch = [&](size_t i, PrefetchStep step) {
    if (i >= n) return;
    const ChunkTerm& term = batch.terms[i];
    // Non-blank terms go to prefetch_recorded. A blank node's key slot is prefetched only in the
    // Slots step and only when labels are not shifted, because a shifted label hashes differently.
    if (term.kind != ChunkTermKind::Blank) return prefetch_recorded(store_, term, implied_, step);
    // A blank node's key slot, unless its label is to be shifted (and so hashed anew).
    if (step != PrefetchStep::Slots || blank_shift_ != 0) return;
    const std::string_view label(batch.text.data() + term.offset, term.first);
    const uint32_t scope = scope_of_label(label, generated_scope, label_scope);
    store_.blank_keys.table.prefetch(blank_key_hash(store_, scope, term.first_hash, term.first));
  };
  // Before the loop, the first 48 records get slot prefetches, the first 32 entry prefetches and
  // the first 16 text prefetches, so the distances hold from record 0.
  for (size_t i = 0; i < PREFETCH_DISTANCE; ++i) prefetch(i, PrefetchStep::Slots);
  for (size_t i = 0; i < ENTRIES_DISTANCE; ++i) prefetch(i, PrefetchStep::Entries);
  for (size_t i = 0; i < TEXTS_DISTANCE; ++i) prefetch(i, PrefetchStep::Texts);
  for (size_t i = 0; i + 2 < n; i += 3) {
    for (size_t k = 0; k < 3; ++k) {
      prefetch(i + k + PREFETCH_DISTANCE, PrefetchStep::Slots);
      prefetch(i + k + ENTRIES_DISTANCE, PrefetchStep::Entries);
      prefetch(i + k + TEXTS_DISTANCE, PrefetchStep::Texts);
      const ChunkTerm& term = batch.terms[i + k];
      // An Earlier record takes the id of the record it names. A SameAsBefore record leaves
      // ids_[k] as the id at the same position in the previous statement. Either way record_ids_
      // gets the resolved id.
      if (term.kind == ChunkTermKind::Earlier) {
        ids_[k] = record_ids_[term.offset];
      } else if (term.kind != ChunkTermKind::SameAsBefore) {
        ids_[k] = intern(batch, term, generated_scope, label_scope);
      }
      record_ids_[i + k] = ids_[k];
    }
    triples_.push_back(Triple{ids_[0], ids_[1], ids_[2]});
  }
}

// The three implied datatype IRIs are hashed once against the store, for literals that carry no
// datatype text of their own.
ImpliedDatatypes::ImpliedDatatypes(const TermStore& store)
    : xsd_string(hashed(store, rdf::XSD_STRING)),
      lang_string(hashed(store, rdf::RDF_LANG_STRING)),
      dir_lang_string(hashed(store, rdf::RDF_DIR_LANG_STRING)) {}

// Typed literals use their own second text. A language tag with a direction implies
// rdf:dirLangString, one without implies rdf:langString, and anything else implies xsd:string.
HashedText ImpliedDatatypes::of(ChunkTermKind kind, HashedText second) const {
  switch (kind) {
    case ChunkTermKind::Language:
      return lang_string;
    case ChunkTermKind::LanguageLtr:
    case ChunkTermKind::LanguageRtl:
      return dir_lang_string;
    case ChunkTermKind::Typed:
      return second;
    default:
      return xsd_string;
  }
}

// Only IRIs and literals are prefetched here. Blank nodes, triple terms and the two reference
// kinds fall to the default and fetch nothing. A language literal's tag hash and direction are
// passed on as well.
void prefetch_recorded(const TermStore& store, const ChunkTerm& term,
                       const ImpliedDatatypes& datatypes, PrefetchStep step) {
  switch (term.kind) {
    case ChunkTermKind::Iri:
      prefetch_iri(store, term.first_hash, step);
      break;
    case ChunkTermKind::Simple:
    case ChunkTermKind::Typed:
      prefetch_literal(store, term.first_hash,
                       datatypes.of(term.kind, HashedText{{}, term.second_hash}).hash, std::nullopt,
                       std::nullopt, step);
      break;
    case ChunkTermKind::Language:
    case ChunkTermKind::LanguageLtr:
    case ChunkTermKind::LanguageRtl:
      prefetch_literal(store, term.first_hash, datatypes.of(term.kind, HashedText{}).hash,
                       term.second_hash,
                       term.kind == ChunkTermKind::Language      ? std::nullopt
                       : term.kind == ChunkTermKind::LanguageLtr ? std::optional(Direction::Ltr)
                                                                 : std::optional(Direction::Rtl),
                       step);
      break;
    default:
      break;
  }
}

// A direct-mapped cache indexed by the low bits of the hash. A hit needs both the same hash and
// the same stored text. A miss interns the text and overwrites the slot.
StringId TermMerger::cached_str(HashedText text) {
  CachedText& entry = text_cache_[text.hash & (TEXT_CACHE - 1)];
  if (entry.id != NO_STRING && entry.hash == text.hash &&
      string_text(store_, entry.id) == text.text)
    return entry.id;
  StringId id = intern_str(store_, text);
  entry = {text.hash, id};
  return id;
}

TermId TermMerger::intern(const TermBatch& batch, const ChunkTerm& term, uint32_t generated_scope,
                          uint32_t label_scope) {
  // First and second are adjacent in batch.text, so second starts term.first bytes after offset.
  HashedText first{std::string_view(batch.text.data() + term.offset, term.first), term.first_hash};
  HashedText second{std::string_view(batch.text.data() + term.offset + term.first, term.second),
                    term.second_hash};
  // A literal: lexical form, language tag, datatype IRI, then the record, in this order.
  auto literal = [&](HashedText datatype, bool language, std::optional<Direction> direction) {
    StringId lexical = intern_str(store_, first);
    StringId language_id = language ? cached_str(second) : NO_STRING;
    TermId datatype_id = term_for_string(store_, cached_str(datatype), false);
    return intern_literal_record(store_, lexical, first.hash, datatype_id, datatype.hash,
                                 language_id, second.hash, direction);
  };
  switch (term.kind) {
    case ChunkTermKind::Iri:
      return term_for_string(store_, intern_str(store_, first), false);
    // blank_ is a reused term whose label is overwritten for each blank record, then shifted when
    // blank_shift_ is set.
    case ChunkTermKind::Blank: {
      std::string& label = std::get<rdf::BlankNode>(blank_.value).label;
      label.assign(first.text);
      if (blank_shift_ != 0) shift_label(label, blank_shift_);
      return intern_term(store_, blank_, generated_scope, label_scope);
    }
    case ChunkTermKind::Simple:
      return literal(implied_.xsd_string, false, std::nullopt);
    case ChunkTermKind::Language:
      return literal(implied_.lang_string, true, std::nullopt);
    case ChunkTermKind::LanguageLtr:
      return literal(implied_.dir_lang_string, true, Direction::Ltr);
    case ChunkTermKind::LanguageRtl:
      return literal(implied_.dir_lang_string, true, Direction::Rtl);
    case ChunkTermKind::Typed:
      return literal(second, false, std::nullopt);
    case ChunkTermKind::Triple:
      if (blank_shift_ != 0) {
        return intern_term(store_, shift_labels(batch.triple_terms[term.offset], blank_shift_),
                           generated_scope, label_scope);
      }
      return intern_term(store_, batch.triple_terms[term.offset], generated_scope, label_scope);
    // merge resolves these two kinds itself and never passes them here, so they fall through to
    // internal_failure.
    case ChunkTermKind::SameAsBefore:
    case ChunkTermKind::Earlier:
      break;
  }
  internal_failure("a chunk term without a kind");
}

}  // namespace shacl
