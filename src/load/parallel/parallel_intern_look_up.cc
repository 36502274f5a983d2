// Parallel interning, first step: each batch looks its terms up in the store as it stands
// and lists what the store lacks.
#include <charconv>
#include <cstring>
#include <string>

#include "src/error/error.h"
#include "src/load/parallel/parallel_intern_work.h"

namespace shacl {

using parallel_intern::BatchWork;
using parallel_intern::BlankKey;
using parallel_intern::Missing;
using parallel_intern::Ref;
using parallel_intern::PENDING;
using parallel_intern::SHARD_BITS;
using parallel_intern::SHARDS;
using parallel_intern::direction_of;
using parallel_intern::entity_hash;
using parallel_intern::format_label;
using parallel_intern::has_language;

uint32_t BatchInterner::Work::add(BatchWork& w, Missing m) {
  w.missing.push_back(m);
  return static_cast<uint32_t>(w.missing.size() - 1);
}

BatchWork::Known& BatchInterner::Work::known(BatchWork& w, HashedText t) {
  return w.known[t.hash % BatchWork::KNOWN];
}

// A missing text or IRI.
Missing BatchInterner::Work::named(NewKind kind, HashedText t) {
  Missing m;
  m.kind = kind;
  m.text = t.text.data();
  m.length = static_cast<uint32_t>(t.text.size());
  m.text_hash = t.hash;
  m.hash = entity_hash(kind, t.hash, m.length);
  return m;
}

Ref BatchInterner::Work::text(BatchWork& w, HashedText t) {
  if (auto id = find_str(store_, t)) return Ref{*id, false};
  if (label_shaped(t.text)) w.label_shaped = true;
  return Ref{add(w, named(NewKind::Text, t)), true};
}

// The IRI's TermId, or the missing entry of the IRI (a Ref to a term).
Ref BatchInterner::Work::iri(BatchWork& w, HashedText t) {
  Ref s = text(w, t);
  if (!s.pending && s.value < store_.iri_by_string.size() &&
      store_.iri_by_string[s.value] != NO_TERM) {
    return Ref{store_.iri_by_string[s.value], false};
  }
  Missing m = named(NewKind::Iri, t);
  m.a = s;
  return Ref{add(w, m), true};
}

Ref BatchInterner::Work::literal(BatchWork& w, const ChunkTerm& recorded, HashedText first,
                                 HashedText second) {
  // A literal typed xsd:string is the simple literal.
  ChunkTerm term = recorded;
  if (term.kind == ChunkTermKind::Typed && second.text == rdf::XSD_STRING) {
    term.kind = ChunkTermKind::Simple;
    term.second = 0;
    second = HashedText{};
  }
  const bool language = has_language(term.kind);
  const HashedText datatype = implied_.of(term.kind, second);
  Ref lexical = text(w, first);
  Ref tag{NO_STRING, false};
  if (language) {
    BatchWork::Known& k = known(w, second);
    if (k.text.data() != nullptr && k.hash == second.hash && k.text == second.text) {
      tag = k.text_ref;
    } else {
      tag = text(w, second);
      if (!tag.pending) k = BatchWork::Known{second.hash, second.text, tag, NO_TERM};
    }
  }
  Ref type;
  BatchWork::Known& k = known(w, datatype);
  if (k.iri != NO_TERM && k.hash == datatype.hash && k.text == datatype.text) {
    type = Ref{k.iri, false};
  } else {
    type = iri(w, datatype);
    if (!type.pending) k = BatchWork::Known{datatype.hash, datatype.text, {}, type.value};
  }
  const std::optional<Direction> direction = direction_of(term.kind);
  std::optional<uint32_t> tag_hash;
  if (language) tag_hash = second.hash;
  const uint64_t hash = literal_record_hash(store_, first.hash, datatype.hash, tag_hash, direction);
  if (!lexical.pending && !tag.pending && !type.pending) {
    if (auto id = find_literal_record(
            store_, Term::literal(lexical.value, type.value, tag.value, direction), hash)) {
      return Ref{*id, false};
    }
  }
  Missing m;
  m.kind = NewKind::Literal;
  m.literal = term.kind;
  m.text = first.text.data();
  m.second_text_at = second.text.data();
  m.length = term.first;
  m.second = term.second;
  m.text_hash = first.hash;
  m.second_hash = term.kind == ChunkTermKind::Simple ? 0 : second.hash;
  m.hash = entity_hash(NewKind::Literal, m.text_hash, m.length, m.second_hash, m.second,
                       static_cast<uint8_t>(term.kind));
  m.record_hash = hash;
  m.a = lexical;
  m.b = tag;
  m.c = type;
  return Ref{add(w, m), true};
}

// The key of the blank node written `written` in the batch: a generated label "-N" is read
// as "-(N + blank_shift)".
void BatchInterner::Work::blank_key(const BatchToIntern& in, std::string_view written,
                                    uint32_t written_hash, BlankKey& k) const {
  k.shifted_length = 0;
  k.written = written.data();
  k.length = static_cast<uint32_t>(written.size());
  k.scope = scope_of_label(written, in.generated_scope, in.label_scope);
  uint32_t label_hash = written_hash;
  if (in.blank_shift != 0 && written.size() >= 2 && written[0] == '-') {
    uint64_t n = 0;
    auto [end, error] = std::from_chars(written.data() + 1, written.data() + written.size(), n);
    if (error == std::errc() && end == written.data() + written.size()) {
      k.shifted[0] = '-';
      char* at = std::to_chars(k.shifted + 1, k.shifted + sizeof k.shifted, n + in.blank_shift).ptr;
      k.shifted_length = static_cast<uint32_t>(at - k.shifted);
      label_hash = text_hash(seed_, k.label());
    }
  }
  k.hash = blank_key_hash(store_, k.scope, label_hash, k.label().size());
}

// The blank node's id, or its missing key (whose text is then written to w.keys).
Ref BatchInterner::Work::blank(BatchWork& w, const BlankKey& k) {
  if (auto n = find_blank_key(store_, k.scope, k.label(), k.hash)) {
    const BigVector<TermId>& terms = store_.blank_keys.terms;
    if (*n < terms.size() && terms[*n] != NO_TERM) return Ref{terms[*n], false};
    char stored[32];
    size_t length = format_label(stored, k.scope, *n);
    std::optional<StringId> s = find_str(store_, hashed(store_, std::string_view(stored, length)));
    if (!s || *s >= store_.blank_by_string.size() || store_.blank_by_string[*s] == NO_TERM) {
      internal_failure("a blank-node key without its blank node");
    }
    return Ref{store_.blank_by_string[*s], false};
  }
  Missing m;
  m.kind = NewKind::Key;
  m.key_offset = w.keys.size();
  append_blank_key(w.keys, k.scope, k.label());
  m.length = static_cast<uint32_t>(w.keys.size() - m.key_offset);
  m.text_hash = static_cast<uint32_t>(k.hash);
  m.scope = k.scope;
  m.hash = hash_words(0xD6E8FEB86659FD93ull, k.hash, m.length);
  return Ref{add(w, m), true};
}

// Appends `text` to `out` as one unambiguous field: a tag, its length, ':', the text.
void BatchInterner::Work::field(std::string& out, char tag, std::string_view text) {
  char digits[24];
  out += tag;
  const char* digits_end = std::to_chars(digits, digits + 24, text.size()).ptr;
  out.append(digits, static_cast<size_t>(digits_end - digits));
  out += ':';
  out += text;
}

// A part of a triple term: its id or missing entry, its identity written to `key`.
Ref BatchInterner::Work::part(BatchWork& w, const BatchToIntern& in, const rdf::RdfTerm& term,
                              std::string& key) {
  if (term.is_triple()) return triple_term(w, in, term, key);
  if (term.is_iri()) {
    field(key, 'I', term.iri().text);
    return iri(w, hashed(store_, term.iri().text));
  }
  if (term.is_blank()) {
    const std::string& label = term.blank().label;
    BlankKey k;
    blank_key(in, label, text_hash(seed_, label), k);
    std::string written;
    append_blank_key(written, k.scope, k.label());
    field(key, 'B', written);
    return blank(w, k);
  }
  const rdf::Literal& l = term.literal();
  ChunkTerm recorded;
  std::string_view second;
  if (l.has_language()) {
    recorded.kind = !l.direction                          ? ChunkTermKind::Language
                    : *l.direction == rdf::Direction::Ltr ? ChunkTermKind::LanguageLtr
                                                          : ChunkTermKind::LanguageRtl;
    second = l.language;
  } else if (l.datatype.empty() || l.datatype == rdf::XSD_STRING) {
    recorded.kind = ChunkTermKind::Simple;
  } else {
    recorded.kind = ChunkTermKind::Typed;
    second = l.datatype;
  }
  recorded.first = static_cast<uint32_t>(l.lexical.size());
  recorded.second = static_cast<uint32_t>(second.size());
  field(key, static_cast<char>('a' + static_cast<int>(recorded.kind)), l.lexical);
  field(key, 'S', second);
  return literal(w, recorded, hashed(store_, l.lexical), hashed(store_, second));
}

// A triple term: subject, predicate and object depth first, then the triple itself, as
// intern_term takes them. Its identity, written to `key`, is the whole term written out
// with the keys of its blank nodes.
Ref BatchInterner::Work::triple_term(BatchWork& w, const BatchToIntern& in,
                                     const rdf::RdfTerm& term, std::string& key) {
  const rdf::TripleTerm& triple = term.triple();
  if (!triple.parts || !triple.parts->predicate.is_iri()) {
    w.serial = true;  // not made by a parser: left to intern_term
    return Ref{};
  }
  std::string inner;
  Ref s = part(w, in, triple.parts->subject, inner);
  const std::string& predicate = triple.parts->predicate.iri().text;
  field(inner, 'I', predicate);
  Ref p = iri(w, hashed(store_, predicate));
  Ref o = part(w, in, triple.parts->object, inner);
  field(key, 'T', inner);
  if (!s.pending && !p.pending && !o.pending) {
    if (auto id = find_triple_term(store_, Triple{s.value, p.value, o.value})) {
      return Ref{*id, false};
    }
  }
  Missing m;
  m.kind = NewKind::Triple;
  m.key_offset = w.keys.size();
  m.length = static_cast<uint32_t>(inner.size());
  w.keys += inner;
  m.hash = hash_words(0x8CB92BA72F3D8DD7ull, hash_text(seed_, inner), m.length);
  m.a = s;
  m.b = p;
  m.c = o;
  return Ref{add(w, m), true};
}

void BatchInterner::Work::look_up(size_t b) {
  const BatchToIntern& in = batches_[b];
  const TermBatch& batch = *in.batch;
  BatchWork& w = work_[b];
  w.reset();
  const size_t n = batch.terms.size();
  w.records.assign(n, 0);
  constexpr size_t AHEAD = 12, RING = 16;
  // The table slots of the terms a few ahead, and of the keys of their blank nodes (kept in
  // `ahead`). A key's scope is read from its label, whose line was written by the core that
  // parsed the batch: it is fetched twice as far ahead.
  BlankKey ahead[RING];
  auto prefetch = [&](size_t i) {
    const ChunkTerm& term = batch.terms[i];
    if (term.kind != ChunkTermKind::Blank) return prefetch_recorded(store_, term, implied_);
    const char* written = batch.text.data() + term.offset;
    blank_key(in, std::string_view(written, term.first), term.first_hash, ahead[i % RING]);
    store_.blank_keys.table.prefetch(ahead[i % RING].hash);
  };
  auto prefetch_label = [&](size_t i) {
    const ChunkTerm& term = batch.terms[i];
    if (term.kind == ChunkTermKind::Blank) prefetch_line(batch.text.data() + term.offset);
  };
  for (size_t i = 0; i < n && i < 2 * AHEAD; ++i) prefetch_label(i);
  for (size_t i = 0; i < n && i < AHEAD; ++i) prefetch(i);
  // The records themselves, written by the parsing core too, come four times as far ahead.
  constexpr size_t RECORDS_AHEAD = 4 * AHEAD;
  for (size_t i = 0; i < n; ++i) {
    if (i + RECORDS_AHEAD < n) prefetch_line(&batch.terms[i + RECORDS_AHEAD]);
    if (i + 2 * AHEAD < n) prefetch_label(i + 2 * AHEAD);
    if (i + AHEAD < n) prefetch(i + AHEAD);
    const ChunkTerm& term = batch.terms[i];
    if (term.kind == ChunkTermKind::SameAsBefore || term.kind == ChunkTermKind::Earlier) {
      continue;
    }
    if (term.kind == ChunkTermKind::Triple) {
      std::string key;
      Ref ref = triple_term(w, in, batch.triple_terms[term.offset], key);
      if (w.serial) return;
      w.records[i] = ref.pending ? PENDING | ref.value : ref.value;
      continue;
    }
    HashedText first{std::string_view(batch.text.data() + term.offset, term.first),
                     term.first_hash};
    HashedText second{std::string_view(batch.text.data() + term.offset + term.first, term.second),
                      term.second_hash};
    Ref ref = term.kind == ChunkTermKind::Iri     ? iri(w, first)
              : term.kind == ChunkTermKind::Blank ? blank(w, ahead[i % RING])
                                                  : literal(w, term, first, second);
    w.records[i] = ref.pending ? PENDING | ref.value : ref.value;
  }
}

// Groups the batch's missing entries by shard, keeping their order in each.
void BatchInterner::Work::group_by_shard(BatchWork& w) {
  if (w.serial) return;
  uint32_t counts[SHARDS + 1] = {};
  for (const Missing& m : w.missing) ++counts[(m.hash >> (64 - SHARD_BITS)) + 1];
  for (size_t s = 0; s < SHARDS; ++s) counts[s + 1] += counts[s];
  std::copy(counts, counts + SHARDS + 1, w.shard_start);
  w.by_shard.resize(w.missing.size());
  for (uint32_t i = 0; i < w.missing.size(); ++i) {
    w.by_shard[counts[w.missing[i].hash >> (64 - SHARD_BITS)]++] = i;
  }
}

}  // namespace shacl
