// TermStore: interning and lookup of texts and terms.
#include "src/store/interner.h"

#include <charconv>
#include <cstring>

#include "absl/container/inlined_vector.h"
#include "lib/util/str_cat.h"
#include "src/error/error.h"
#include "src/store/hash.h"

namespace shacl {

namespace {

// Records of the term table are hashed by what they stand for, so that the hash of a
// literal can be computed from its texts before their ids exist: a literal by the hashes
// of its lexical form, datatype IRI and language tag and its direction, a triple term by
// its position.
uint64_t literal_hash(uint64_t seed, uint32_t lexical, uint32_t datatype,
                      std::optional<uint32_t> language, std::optional<Direction> direction) {
  // The language hash takes the low 32 bits and bit 32 marks that a language is present, so a
  // language whose hash is 0 still differs from no language: language hash 5 gives 5 | 1 << 32.
  uint64_t extra = language ? uint64_t{*language} | uint64_t{1} << 32 : 0;
  // The direction is stored as 2 plus its value from bit 33 up, which is nonzero for every
  // direction, so a present direction always changes `extra`.
  if (direction) extra |= uint64_t{2 + static_cast<uint64_t>(*direction)} << 33;
  // Callers pass 32-bit text hashes, not string ids: the lexical form's hash fills the low half of
  // the first word and the datatype IRI's hash the high half.
  return hash_words(seed, uint64_t{lexical} | uint64_t{datatype} << 32, extra);
}

// The second word's constant high half keeps these records apart from literal records with the
// same first word; a record found by hash is still compared whole before it counts.
uint64_t triple_record_hash(uint64_t seed, uint32_t position) {
  return hash_words(seed, position, uint64_t{0xFFFFFFFF} << 32);
}

// Subject and predicate share one word and the object takes the other, so every field of the
// triple feeds the hash.
uint64_t hash_triple(uint64_t seed, const Triple& t) {
  return hash_words(seed, uint64_t{t.subject} | uint64_t{t.predicate} << 32, t.object);
}

// A pool of texts: an arena, spans and a table, as the store's strings and blank keys are.
uint32_t pool_find(const TextArena& arena, const BigVector<Span>& spans, const IdTable& table,
                   std::string_view text, uint64_t hash) {
  // The table holds only ids and tags, so each candidate's text is read back from the arena
  // through its span and compared with the probe.
  return table.find(hash, [&](uint32_t id) { return arena.view(spans[id]) == text; });
}

uint32_t pool_add(TextArena& arena, BigVector<Span>& spans, IdTable& table, std::string_view text,
                  uint64_t hash, std::string_view what) {
  // The new id is the current span count, so ids stay dense and `spans[id]` is always that id's
  // text; `next_id` fails before an id reaches IdTable::EMPTY.
  uint32_t id = next_id(spans.size(), what);
  // Room is made before the span is appended: if growing the table throws, nothing has been
  // recorded yet, and the `insert` below then cannot fail.
  table.make_room();
  spans.push_back(arena.append(text));
  table.insert(hash, id);
  return id;
}

std::optional<StringId> find_hashed(const TermStore& store, HashedText text) {
  // Both lookup overloads of `find_str` come here, with the text hashed once by the caller.
  uint32_t id = pool_find(store.arena, store.spans, store.string_table, text.text, text.hash);
  if (id == IdTable::EMPTY) return std::nullopt;
  return id;
}

std::optional<TermId> listed(const BigVector<TermId>& list, StringId id) {
  // These lists grow only as far as the largest text given a term, and NO_TERM fills the gaps, so
  // a short list or a NO_TERM entry both mean no term.
  if (id < list.size() && list[id] != NO_TERM) return list[id];
  return std::nullopt;
}

// The record's id when the store holds it (literals and triple terms only).
std::optional<TermId> find_record(const TermStore& store, const Term& record, uint64_t hash) {
  // Records are compared whole, so two records whose hashes share a tag are still told apart.
  uint32_t id = store.term_table.find(hash, [&](uint32_t id) { return store.terms[id] == record; });
  if (id == IdTable::EMPTY) return std::nullopt;
  return id;
}

TermId intern_record(TermStore& store, const Term& record, uint64_t hash) {
  // Same order as `pool_add`: look up, take the next id, make room, append the record, then
  // insert, so a failure part way never leaves a table entry without its record.
  uint32_t id = store.term_table.find(hash, [&](uint32_t id) { return store.terms[id] == record; });
  if (id != IdTable::EMPTY) return id;
  id = next_id(store.terms.size(), "terms");
  store.term_table.make_room();
  store.terms.push_back(record);
  store.term_table.insert(hash, id);
  return id;
}

std::optional<uint32_t> find_triple_position(const TermStore& store, const Triple& triple) {
  // Triple terms have their own table, keyed by the three part ids.
  uint32_t position =
      store.triple_table.find(hash_triple(store.triple_table.seed(), triple),
                              [&](uint32_t i) { return store.triple_terms[i] == triple; });
  if (position == IdTable::EMPTY) return std::nullopt;
  return position;
}

TermId intern_triple(TermStore& store, const Triple& triple) {
  uint64_t hash = hash_triple(store.triple_table.seed(), triple);
  uint32_t position =
      store.triple_table.find(hash, [&](uint32_t i) { return store.triple_terms[i] == triple; });
  // A triple seen for the first time is appended to `triple_terms`; its position there becomes the
  // payload of its term record.
  if (position == IdTable::EMPTY) {
    position = next_id(store.triple_terms.size(), "triple terms");
    store.triple_table.make_room();
    store.triple_terms.push_back(triple);
    store.triple_table.insert(hash, position);
  }
  // The term is a second record, `Term::triple(position)`, interned in the term table, so one
  // triple has one term id however often it is interned.
  return intern_record(store, Term::triple(position),
                       triple_record_hash(store.term_table.seed(), position));
}

// The id of `text`, appended when new; `label`: as the stored label of a blank node.
StringId add_str(TermStore& store, HashedText text, bool label) {
  uint32_t id = pool_find(store.arena, store.spans, store.string_table, text.text, text.hash);
  if (id != IdTable::EMPTY) return id;
  // Only a text of a blank label's shape added for another reason sets the flag that
  // `intern_blank` checks before it skips a lookup.
  if (!label && label_shaped(text.text)) store.label_shaped_texts = true;
  return pool_add(store.arena, store.spans, store.string_table, text.text, text.hash, "texts");
}

// A blank node is known by its key "{scope}:{label}" in a pool of its own; the key's id n names
// its stored label "{scope}:b{n}", e.g. scope 3 and n = 7 give "3:b7".
TermId intern_blank(TermStore& store, std::string_view label, uint32_t scope) {
  std::string& buffer = store.label_buffer;
  BlankKeys& keys = store.blank_keys;
  const uint64_t hash =
      blank_key_hash(store, scope, text_hash(string_seed(store), label), label.size());
  const std::optional<uint32_t> found = find_blank_key(store, scope, label, hash);
  uint32_t n = found.value_or(IdTable::EMPTY);
  // A key recorded without a term yet falls through and gets its term under the same n.
  if (found && n < keys.terms.size() && keys.terms[n] != NO_TERM) return keys.terms[n];
  const bool new_key = !found;
  // `label_buffer` is scratch space that is cleared before each use: first for the key, then for
  // the stored label.
  buffer.clear();
  if (new_key) {
    append_blank_key(buffer, scope, label);
    n = pool_add(keys.arena, keys.spans, keys.table, buffer, hash, "blank-node keys");
    buffer.clear();
  }
  rdf::str_append(buffer, scope, ":b", n);
  // A new key's label is held already only when a text of a label's shape was added.
  const HashedText label_text = hashed(store, buffer);
  // n is unique over all keys whatever their scope, so a new key's label can exist already only as
  // a label-shaped text added by `intern_str`; without one the lookup is skipped.
  const StringId text =
      new_key && !store.label_shaped_texts
          ? pool_add(store.arena, store.spans, store.string_table, buffer, label_text.hash, "texts")
          : add_str(store, label_text, true);
  const TermId term = term_for_string(store, text, true);
  // Key ids are dense, so the list only ever grows by filling up to n with NO_TERM.
  if (keys.terms.size() <= n) keys.terms.resize(n + 1, NO_TERM);
  keys.terms[n] = term;
  return term;
}

// Any term but a triple term.
TermId intern_flat(TermStore& store, const rdf::RdfTerm& term, uint32_t generated_scope,
                   uint32_t label_scope) {
  // Alternative 0 of the term's variant is an IRI, 1 a blank node, and any other a literal.
  switch (term.value.index()) {
    case 0:
      return intern_iri(store, term.iri().text);
    case 1: {
      const std::string& label = term.blank().label;
      // The scope, and with it the blank node's identity, is chosen by `scope_of_label` from the
      // label and the two scopes.
      return intern_blank(store, label, scope_of_label(label, generated_scope, label_scope));
    }
    default: {
      const rdf::Literal& literal = term.literal();
      // Only a literal with a language passes a direction; one without a language ignores its
      // direction, as `find_iri_or_literal` does.
      if (literal.has_language()) {
        return intern_literal(store, literal.lexical, literal.datatype_iri(), literal.language,
                              literal.direction);
      }
      return intern_literal(store, literal.lexical, literal.datatype_iri(), std::nullopt,
                            std::nullopt);
    }
  }
}

std::optional<TermId> find_blank(const TermStore& store, std::string_view label) {
  // A label given back for a blank node has its first underscore where the stored label has a
  // colon: "3_b7" is looked up as "3:b7"; without an underscore it cannot be a stored label.
  size_t underscore = label.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  std::string stored(label);
  stored[underscore] = ':';
  std::optional<StringId> text = find_str(store, stored);
  if (!text) return std::nullopt;
  return listed(store.blank_by_string, *text);
}

std::optional<TermId> find_flat(const TermStore& store, const rdf::RdfTerm& term) {
  if (term.is_blank()) return find_blank(store, term.blank().label);
  return find_iri_or_literal(store, term);
}

// The parts of a triple term; a triple term without parts reads as three empty IRIs.
const rdf::TripleParts& parts_of(const rdf::TripleTerm& triple) {
  // A static empty value, so the reference returned outlives the call.
  static const rdf::TripleParts empty;
  return triple.parts ? *triple.parts : empty;
}

const rdf::RdfTerm& part(const rdf::TripleParts& parts, int i) {
  return i == 0 ? parts.subject : i == 1 ? parts.predicate : parts.object;
}

// Resolves a triple term children first without recursion: `leaf` gives the id of a
// term that is not a triple term, `node` the id of a triple whose parts are resolved.
// Either may give none, which ends the walk with none.
template <typename Leaf, typename Node>
std::optional<TermId> walk_triple_term(const rdf::TripleTerm& top, Leaf&& leaf, Node&& node) {
  // One frame per open triple term: `next` is the index of the part to resolve next and `ids`
  // holds the parts resolved so far.
  struct Frame {
    const rdf::TripleParts* parts;
    int next = 0;
    TermId ids[3] = {0, 0, 0};
  };
  absl::InlinedVector<Frame, 4> stack;
  stack.push_back(Frame{&parts_of(top)});
  while (true) {
    // The back frame is read again on each pass, because the `push_back` below may reallocate the
    // stack and leave an older reference dangling.
    Frame& frame = stack.back();
    if (frame.next < 3) {
      const rdf::RdfTerm& child = part(*frame.parts, frame.next);
      if (child.is_triple()) {
        // A nested triple term is resolved first; its frame's result lands in this frame's
        // `ids[next]` when it is popped.
        stack.push_back(Frame{&parts_of(child.triple())});
      } else {
        std::optional<TermId> id = leaf(child);
        if (!id) return std::nullopt;
        frame.ids[frame.next++] = *id;
      }
      continue;
    }
    // All three parts are resolved. For << a p << b q c >> >>, the inner frame gives its id, that
    // id becomes the outer `ids[2]`, and then the outer triple is resolved.
    std::optional<TermId> id = node(Triple{frame.ids[0], frame.ids[1], frame.ids[2]});
    if (!id) return std::nullopt;
    stack.pop_back();
    if (stack.empty()) return id;
    Frame& parent = stack.back();
    parent.ids[parent.next++] = *id;
  }
}

}  // namespace

uint32_t next_id(size_t count, std::string_view what) {
  // 0xFFFFFFFF is IdTable::EMPTY, and the table stores ids plus one in 32 bits, so the largest
  // usable id is one below it.
  if (count >= 0xFFFFFFFF) {
    internal_failure(rdf::str_cat("the term store holds at most 4294967295 ", what));
  }
  return static_cast<uint32_t>(count);
}

TermStore new_term_store() { return TermStore(); }

TermStore clone_store(const TermStore& store) {
  // Each member is copied with its table seed, so hashes computed for the original still find
  // entries in the copy; `label_buffer` is scratch space and starts empty.
  TermStore copy;
  copy.arena = store.arena;
  copy.spans = store.spans;
  copy.string_table = store.string_table;
  copy.terms = store.terms;
  copy.term_table = store.term_table;
  copy.iri_by_string = store.iri_by_string;
  copy.blank_by_string = store.blank_by_string;
  copy.triple_terms = store.triple_terms;
  copy.triple_table = store.triple_table;
  copy.blank_keys = store.blank_keys;
  copy.label_shaped_texts = store.label_shaped_texts;
  copy.load_estimate = store.load_estimate;
  return copy;
}

uint32_t text_hash(uint64_t string_seed, std::string_view text) {
  // Only 32 bits are kept, the width of an IdTable tag and of the text hashes fed into record
  // hashes.
  return static_cast<uint32_t>(hash_text(string_seed, text));
}

StringId intern_str(TermStore& store, std::string_view text) {
  return intern_str(store, hashed(store, text));
}

StringId intern_str(TermStore& store, HashedText text) { return add_str(store, text, false); }

bool label_shaped(std::string_view text) {
  auto digits = [&](size_t from) {
    size_t at = from;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at;
  };
  // A label shape is digits, ":b", then digits to the end: "12:b0" matches, while "12:b", "12:c0"
  // and "x:b1" do not.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  const size_t colon = digits(0);
  // `colon + 2 >= size` rejects a text that ends at or right after the 'b', which leaves no digits
  // for n.
  if (colon + 2 >= text.size() || text[colon] != ':' || text[colon + 1] != 'b') return false;
  return digits(colon + 2) == text.size();
}

std::optional<StringId> find_str(const TermStore& store, std::string_view text) {
  return find_hashed(store, hashed(store, text));
}

std::optional<StringId> find_str(const TermStore& store, HashedText text) {
  return find_hashed(store, text);
}

uint64_t literal_record_hash(const TermStore& store, uint32_t lexical_hash, uint32_t datatype_hash,
                             std::optional<uint32_t> language_hash,
                             std::optional<Direction> direction) {
  // Takes text hashes, so a caller can locate the record before its texts have ids.
  return literal_hash(store.term_table.seed(), lexical_hash, datatype_hash, language_hash,
                      direction);
}

std::optional<TermId> find_literal_record(const TermStore& store, const Term& record,
                                          uint64_t hash) {
  return find_record(store, record, hash);
}

uint64_t triple_table_hash(const TermStore& store, const Triple& triple) {
  return hash_triple(store.triple_table.seed(), triple);
}

uint64_t triple_record_table_hash(const TermStore& store, uint32_t position) {
  return triple_record_hash(store.term_table.seed(), position);
}

std::optional<TermId> find_triple_term(const TermStore& store, const Triple& triple) {
  std::optional<uint32_t> position = find_triple_position(store, triple);
  if (!position) return std::nullopt;
  return find_record(store, Term::triple(*position),
                     triple_record_hash(store.term_table.seed(), *position));
}

std::optional<uint32_t> find_blank_key(const TermStore& store, uint32_t scope,
                                       std::string_view label, uint64_t hash) {
  const BlankKeys& keys = store.blank_keys;
  // A stored key is compared as "{scope}:" and the label, the former written only when a
  // key's tag matches.
  uint32_t n = keys.table.find(hash, [&](uint32_t id) {
    const std::string_view stored = keys.arena.view(keys.spans[id]);
    if (stored.size() <= label.size()) return false;
    const size_t head = stored.size() - label.size();
    if (std::memcmp(stored.data() + head, label.data(), label.size()) != 0) return false;
    char prefix[12];
    // A 32-bit scope has at most 10 decimal digits, which leaves room for the colon in the 12-byte
    // buffer.
    char* at = std::to_chars(prefix, prefix + 10, scope).ptr;
    *at++ = ':';
    return stored.substr(0, head) == std::string_view(prefix, static_cast<size_t>(at - prefix));
  });
  if (n == IdTable::EMPTY) return std::nullopt;
  return n;
}

void append_blank_key(std::string& out, uint32_t scope, std::string_view label) {
  char head[12];
  char* at = std::to_chars(head, head + 10, scope).ptr;
  *at++ = ':';
  const size_t start = out.size(), length = static_cast<size_t>(at - head);
  // The key is written into `out` in place, after anything already in it: scope 3 and label "x"
  // append "3:x".
  out.resize(start + length + label.size());
  std::memcpy(out.data() + start, head, length);
  std::memcpy(out.data() + start + length, label.data(), label.size());
}

namespace {
// The later steps of prefetching a text; `iri`: also the IRI of the text.
void prefetch_text(const TermStore& store, uint32_t hash, PrefetchStep step, bool iri) {
  // Each step reads what the step before brought into cache: Slots fetches the home slot, Entries
  // the candidate's span (and its IRI entry), and any other step the first and last lines of its
  // text.
  if (step == PrefetchStep::Slots) return store.string_table.prefetch(hash);
  store.string_table.with_home_candidate(hash, [&](uint32_t id) {
    if (step == PrefetchStep::Entries) {
      prefetch_line(&store.spans[id]);
      if (iri && id < store.iri_by_string.size()) prefetch_line(&store.iri_by_string[id]);
      return;
    }
    const std::string_view text = store.arena.view(store.spans[id]);
    // An empty text has no last byte, and `data() + size() - 1` would point before it.
    if (text.empty()) return;
    prefetch_line(text.data());
    prefetch_line(text.data() + text.size() - 1);
  });
}
}  // namespace

void prefetch_str(const TermStore& store, uint32_t hash, PrefetchStep step) {
  prefetch_text(store, hash, step, false);
}

void prefetch_iri(const TermStore& store, uint32_t hash, PrefetchStep step) {
  prefetch_text(store, hash, step, true);
}

void prefetch_literal(const TermStore& store, uint32_t lexical, uint32_t datatype,
                      std::optional<uint32_t> language, std::optional<Direction> direction,
                      PrefetchStep step) {
  prefetch_text(store, lexical, step, false);
  // A literal's record step comes after its lexical text's step, except at Texts, which has
  // nothing more to fetch for the record.
  if (step == PrefetchStep::Texts) return;
  const uint64_t record =
      literal_hash(store.term_table.seed(), lexical, datatype, language, direction);
  if (step == PrefetchStep::Slots) return store.term_table.prefetch(record);
  store.term_table.with_home_candidate(record,
                                       [&](uint32_t id) { prefetch_line(&store.terms[id]); });
}

TermId term_for_string(TermStore& store, StringId text, bool blank) {
  BigVector<TermId>& list = blank ? store.blank_by_string : store.iri_by_string;
  // IRIs and blank nodes use separate lists, so one text can name both an IRI term and a blank
  // term.
  if (list.size() <= text) list.resize(size_t{text} + 1, NO_TERM);
  if (list[text] != NO_TERM) return list[text];
  // A term's id is its index in `terms`.
  TermId id = next_id(store.terms.size(), "terms");
  store.terms.push_back(blank ? Term::blank(text) : Term::iri(text));
  list[text] = id;
  return id;
}

TermId intern_iri(TermStore& store, std::string_view iri) {
  return term_for_string(store, intern_str(store, iri), false);
}

std::optional<TermId> find_iri(const TermStore& store, std::string_view iri) {
  std::optional<StringId> text = find_str(store, iri);
  if (!text) return std::nullopt;
  return listed(store.iri_by_string, *text);
}

TermId intern_literal(TermStore& store, std::string_view lexical, std::string_view datatype,
                      std::optional<std::string_view> language,
                      std::optional<Direction> direction) {
  std::optional<HashedText> hashed_language;
  if (language) hashed_language = hashed(store, *language);
  return intern_literal(store, hashed(store, lexical), hashed(store, datatype), hashed_language,
                        direction);
}

TermId intern_literal(TermStore& store, HashedText lexical, HashedText datatype,
                      std::optional<HashedText> language, std::optional<Direction> direction) {
  StringId lexical_id = intern_str(store, lexical);
  // NO_STRING marks a literal without a language, and `intern_literal_record` then leaves the
  // language out of the hash.
  StringId language_id = language ? intern_str(store, *language) : NO_STRING;
  // The datatype is held as an IRI term, so the same datatype IRI always gives the same datatype
  // id.
  TermId datatype_id = term_for_string(store, intern_str(store, datatype), false);
  return intern_literal_record(store, lexical_id, lexical.hash, datatype_id, datatype.hash,
                               language_id, language ? language->hash : 0, direction);
}

TermId intern_literal_record(TermStore& store, StringId lexical, uint32_t lexical_hash,
                             TermId datatype, uint32_t datatype_hash, StringId language,
                             uint32_t language_hash, std::optional<Direction> direction) {
  std::optional<uint32_t> hashed_language;
  // Only a present language adds its hash, which matches the hash that lookups compute.
  if (language != NO_STRING) hashed_language = language_hash;
  uint64_t hash = literal_hash(store.term_table.seed(), lexical_hash, datatype_hash,
                               hashed_language, direction);
  return intern_record(store, Term::literal(lexical, datatype, language, direction), hash);
}

TermId intern_term(TermStore& store, const rdf::RdfTerm& term, uint32_t blank_scope) {
  return intern_term(store, term, blank_scope, blank_scope);
}

TermId intern_term(TermStore& store, const rdf::RdfTerm& term, uint32_t generated_scope,
                   uint32_t label_scope) {
  if (!term.is_triple()) return intern_flat(store, term, generated_scope, label_scope);
  // Both callbacks always give an id, so the walk always yields one and the dereference holds.
  return *walk_triple_term(
      term.triple(),
      [&](const rdf::RdfTerm& leaf) -> std::optional<TermId> {
        return intern_flat(store, leaf, generated_scope, label_scope);
      },
      [&](const Triple& triple) -> std::optional<TermId> { return intern_triple(store, triple); });
}

std::optional<TermId> find_term(const TermStore& store, const rdf::RdfTerm& term) {
  if (!term.is_triple()) return find_flat(store, term);
  // Any part not in the store ends the walk with none, and a triple term with such a part is then
  // not found.
  return walk_triple_term(
      term.triple(), [&](const rdf::RdfTerm& leaf) { return find_flat(store, leaf); },
      [&](const Triple& triple) { return find_triple_term(store, triple); });
}

std::optional<TermId> find_iri_or_literal(const TermStore& store, const rdf::RdfTerm& term) {
  if (term.is_iri()) return find_iri(store, term.iri().text);
  if (!term.is_literal()) return std::nullopt;
  const rdf::Literal& literal = term.literal();
  HashedText lexical_text = hashed(store, literal.lexical);
  // Interning a literal first interns its lexical form, its datatype IRI and any language, so a
  // missing piece means the literal cannot be in the store.
  std::optional<StringId> lexical = find_hashed(store, lexical_text);
  if (!lexical) return std::nullopt;
  HashedText datatype_text = hashed(store, literal.datatype_iri());
  std::optional<StringId> datatype_string = find_hashed(store, datatype_text);
  if (!datatype_string) return std::nullopt;
  std::optional<TermId> datatype = listed(store.iri_by_string, *datatype_string);
  if (!datatype) return std::nullopt;
  StringId language = NO_STRING;
  std::optional<uint32_t> language_hash;
  std::optional<Direction> direction;
  if (literal.has_language()) {
    HashedText language_text = hashed(store, literal.language);
    std::optional<StringId> found = find_hashed(store, language_text);
    if (!found) return std::nullopt;
    language = *found;
    language_hash = language_text.hash;
    // The direction counts only when the literal has a language, as in `intern_flat`.
    direction = literal.direction;
  }
  // The hash uses the text hashes, as `intern_literal_record` does, while the record compared
  // holds the ids found above.
  uint64_t hash = literal_hash(store.term_table.seed(), lexical_text.hash, datatype_text.hash,
                               language_hash, direction);
  return find_record(store, Term::literal(*lexical, *datatype, language, direction), hash);
}

}  // namespace shacl
