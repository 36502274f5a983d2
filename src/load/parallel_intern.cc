// Parallel interning of batches: store look-ups, sharded first places, prefix-summed ids.
#include "src/load/parallel_intern.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "src/store/error.h"
#include "src/store/hash.h"

namespace shacl {
namespace {

// Each missing entry goes to one of 64 shards, picked by the top six bits of its 64-bit hash (hash
// >> 58). For example, a hash whose top byte is 0xFC falls in shard 63.
constexpr unsigned SHARD_BITS = 6;
constexpr size_t SHARDS = size_t{1} << SHARD_BITS;
// Marks an entry of BatchWork::records that names a missing entry instead of a TermId.
constexpr uint64_t PENDING = uint64_t{1} << 32;

// The kind feeds entity_hash, so the same text met as a Text and as an Iri hashes apart, and
// same_entry never matches the two.
enum class NewKind : uint8_t { Text, Iri, Literal, Key, Triple };

// A StringId or TermId, or (pending) the missing entry of the same batch that will get it.
struct Ref {
  // When pending is false this is a StringId or TermId the store already holds. When it is true,
  // it is an index into the missing entries of the same batch.
  uint32_t value = 0;
  bool pending = false;
};

// Something the store lacks, at one place in a batch.
struct Missing {
  uint64_t hash = 0;         // identity: shard and slot of the first places
  const char* text = nullptr;  // Text, Iri: the text; Literal: the lexical form
  const char* second_text_at = nullptr;  // Literal: the language tag or datatype IRI
  uint64_t key_offset = 0;   // Key, Triple: where its text starts in BatchWork::keys (a key
                             // "{scope}:{label}", or a triple term written out whole)
  uint32_t length = 0;       // of the (first) text
  uint32_t second = 0;       // Literal: length of the language tag or datatype IRI
  uint32_t text_hash = 0;    // Text, Iri: the string hash; Literal: the lexical form's;
                             // Key: the key table's hash
  uint32_t second_hash = 0;  // Literal: hash of the language tag or datatype IRI
  uint32_t scope = 0;        // Key
  NewKind kind = NewKind::Text;
  ChunkTermKind literal = ChunkTermKind::Simple;  // Literal: which form
  Ref a, b, c;               // Iri: a its text. Literal: a lexical, b language, c datatype IRI.
                             // Triple: subject, predicate, object
  uint64_t canonical = 0;    // (batch << 32) | index of the first equal entry
  uint32_t id = 0;           // Text: StringId; Iri, Literal, Triple: TermId; Key: serial number
  uint32_t label = 0;        // Key: StringId of its stored label; Triple: its position
  uint32_t term = 0;         // Key: TermId of the blank node

  // Meaningful only for Text, Iri and Literal. Key and Triple entries keep their text in
  // BatchWork::keys, and same_entry reads it from there.
  std::string_view first_text() const { return {text, length}; }
  std::string_view second_text() const { return {second_text_at, second}; }
};

// Per batch: its look-ups, missing entries and, once counted, its share of the new ids.
struct BatchWork {
  // Filled by look_up. Positions of SameAsBefore and Earlier terms stay 0 and are never read;
  // write_triples takes their ids from earlier positions instead.
  std::vector<uint64_t> records;  // per record: its TermId, or PENDING | missing index
  std::vector<Missing> missing;
  std::string keys;               // texts of missing blank-node keys
  // Filled by find_first_places with a counting sort; shard s owns by_shard[shard_start[s]] up to
  // by_shard[shard_start[s + 1]].
  std::vector<uint32_t> by_shard;  // missing indices grouped by shard, ascending in each
  uint32_t shard_start[SHARDS + 1] = {};
  // Set when a triple term cannot be handled here; run then returns false before anything is
  // numbered.
  bool serial = false;
  // Firsts of this batch and where their ids and texts start.
  uint32_t new_texts = 0, new_terms = 0, new_keys = 0, new_literals = 0, new_triples = 0;
  // Set by count_firsts from the lengths of new texts and keys; number_firsts later adds the
  // lengths of the new blank-node labels to text_bytes.
  uint64_t text_bytes = 0, key_bytes = 0;
  // Each is the first id of its kind for this batch's firsts, from the running totals that
  // count_firsts sums in batch order.
  uint32_t text_base = 0, term_base = 0, key_base = 0, triple_base = 0;
  // Byte offsets into the rooms claimed in grow_store, summed by place_texts.
  uint64_t text_at = 0, key_at = 0;
  // Index in the triple list where this batch's triples begin.
  size_t triple_at = 0;
  uint32_t iri_list_end = 0, blank_list_end = 0;  // lookup lists must reach these lengths
  // Language tags and datatype IRIs met last, by hash, that the store holds.
  struct Known {
    // A slot holds either a language tag (text_ref set) or a datatype IRI (iri set). Both share
    // one array of 16 slots indexed by hash % 16, so they may overwrite each other. Only
    // store-held, non-pending results are cached.
    uint32_t hash = 0;
    std::string_view text;
    Ref text_ref;
    uint32_t iri = NO_TERM;
  };
  static constexpr size_t KNOWN = 16;
  Known known[KNOWN];

  // Called at the start of each look_up. records and by_shard are not cleared here, because
  // look_up reassigns records and find_first_places resizes by_shard.
  void reset() {
    missing.clear();
    keys.clear();
    serial = false;
    new_texts = new_terms = new_keys = new_literals = new_triples = 0;
    text_bytes = key_bytes = 0;
    iri_list_end = blank_list_end = 0;
    for (Known& k : known) k = Known{};
  }
};

// The first word differs by kind and literal form through the factor 1 + kind * 8 + form. For
// example, Text with form 0 gives 1 and Iri gives 9. Each hash is packed with its length into one
// word.
uint64_t entity_hash(NewKind kind, uint32_t hash, uint32_t length, uint32_t hash2 = 0,
                     uint32_t length2 = 0, uint8_t form = 0) {
  return hash_words(0x9E3779B97F4A7C15ull * (1 + static_cast<uint64_t>(kind) * 8 + form),
                    uint64_t{hash} | uint64_t{length} << 32,
                    uint64_t{hash2} | uint64_t{length2} << 32);
}

// The full hash, kind and length are compared first as a cheap reject. Key and Triple texts live
// in their own batch's keys string, so wx and wy must be the batches that own x and y.
bool same_entry(const Missing& x, const BatchWork& wx, const Missing& y, const BatchWork& wy) {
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
  // Reached only for a value outside the enum.
  return false;
}

std::optional<Direction> direction_of(ChunkTermKind kind) {
  if (kind == ChunkTermKind::LanguageLtr) return Direction::Ltr;
  if (kind == ChunkTermKind::LanguageRtl) return Direction::Rtl;
  return std::nullopt;
}

bool has_language(ChunkTermKind kind) {
  return kind == ChunkTermKind::Language || kind == ChunkTermKind::LanguageLtr ||
         kind == ChunkTermKind::LanguageRtl;
}

// "{scope}:b{n}" into `out`; its length.
size_t format_label(char* out, uint32_t scope, uint32_t n) {
  // A uint32_t has at most 10 decimal digits, so the buffer needs at most 22 bytes; callers pass
  // 32. For example, scope 3 and n 17 give "3:b17", length 5.
  char* at = std::to_chars(out, out + 10, scope).ptr;
  *at++ = ':';
  *at++ = 'b';
  at = std::to_chars(at, at + 10, n).ptr;
  return static_cast<size_t>(at - out);
}

}  // namespace

// Holds the per-batch and per-shard state of one interning run. run calls the steps in a fixed
// order, and most steps run over the batches in parallel.
class BatchInterner::Work {
 public:
  Work(TermStore& store, std::vector<Triple>& triples) : store_(store), triples_(triples) {}

  // Returns false when a batch needs the one-by-one road or a blank-node label clashes. Both
  // returns come before grow_store, the first step here that resizes the store's tables.
  bool run(std::span<const BatchToIntern> batches) {
    batches_ = batches;
    seed_ = string_seed(store_);
    implied_ = ImpliedDatatypes(store_);
    new_texts_ = new_terms_ = new_keys_ = new_literals_ = new_triples_ = 0;
    work_.resize(batches.size());
    for (const BatchToIntern& b : batches_) {
      // An empty batch carries no hashes, so its seed is not checked. Any other batch's text
      // hashes must have been made with this store's seed, or the look-ups would miss.
      if (!b.batch->terms.empty() && b.batch->seed != seed_) {
        internal_failure("statements hashed for another store");
      }
    }
    // Each task writes only its own work_ entry.
    each_batch([&](size_t b) { look_up(b); });
    for (const BatchWork& w : work_) {
      if (w.serial) return false;
    }
    // The order matters. First places span all batches. Ids are counted and then numbered. Label
    // bytes are known only after numbering, so place_texts comes after it. Copies need the
    // numbers.
    find_first_places();
    count_firsts();
    each_batch([&](size_t b) { number_firsts(b); });
    place_texts();
    each_batch([&](size_t b) { copy_from_firsts(b); });
    // Relaxed ordering is enough, since parallel_for returns only after every task is done.
    std::atomic<bool> clash{false};
    each_batch([&](size_t b) {
      if (label_clashes(b)) clash.store(true, std::memory_order_relaxed);
    });
    if (clash.load()) return false;
    grow_store();
    // write_triples needs only its own batch's entries, whose ids copy_from_firsts already set, so
    // it can follow write_entries in the same task.
    each_batch([&](size_t b) {
      write_entries(b);
      write_triples(b);
    });
    finish_tables();
    return true;
  }

 private:
  template <typename F>
  void each_batch(F&& f) {
    // Returns only when every batch is done, so each step sees all results of the step before it.
    tbb::parallel_for(size_t{0}, batches_.size(), [&](size_t b) { f(b); });
  }

  size_t batch_count() const { return batches_.size(); }

  // --- Look-ups in the store as it stands.

  uint32_t add(BatchWork& w, Missing m) {
    // The returned index becomes a pending Ref. Equal entries within a batch are not merged here;
    // find_first_places does that.
    w.missing.push_back(m);
    return static_cast<uint32_t>(w.missing.size() - 1);
  }

  static BatchWork::Known& known(BatchWork& w, HashedText t) {
    return w.known[t.hash % BatchWork::KNOWN];
  }

  // A missing text or IRI.
  static Missing named(NewKind kind, HashedText t) {
    Missing m;
    m.kind = kind;
    m.text = t.text.data();
    m.length = static_cast<uint32_t>(t.text.size());
    m.text_hash = t.hash;
    m.hash = entity_hash(kind, t.hash, m.length);
    return m;
  }

  Ref text(BatchWork& w, HashedText t) {
    if (auto id = find_str(store_, t)) return Ref{*id, false};
    return Ref{add(w, named(NewKind::Text, t)), true};
  }

  // The IRI's TermId, or the missing entry of the IRI (a Ref to a term).
  Ref iri(BatchWork& w, HashedText t) {
    // A stored text may not yet be an IRI. iri_by_string is indexed by StringId, and a missing
    // slot or NO_TERM means no IRI term exists.
    Ref s = text(w, t);
    if (!s.pending && s.value < store_.iri_by_string.size() &&
        store_.iri_by_string[s.value] != NO_TERM) {
      return Ref{store_.iri_by_string[s.value], false};
    }
    Missing m = named(NewKind::Iri, t);
    m.a = s;
    return Ref{add(w, m), true};
  }

  Ref literal(BatchWork& w, const ChunkTerm& recorded, HashedText first, HashedText second) {
    // A literal typed xsd:string is the simple literal.
    ChunkTerm term = recorded;
    // Folding "x"^^xsd:string into the simple literal "x" gives both the same entry and the same
    // hash.
    if (term.kind == ChunkTermKind::Typed && second.text == rdf::XSD_STRING) {
      term.kind = ChunkTermKind::Simple;
      term.second = 0;
      second = HashedText{};
    }
    const bool language = has_language(term.kind);
    // The datatype IRI is used even for simple and language literals, since the record hash and
    // Term::literal both take one.
    const HashedText datatype = implied_.of(term.kind, second);
    Ref lexical = text(w, first);
    Ref tag{NO_STRING, false};
    if (language) {
      BatchWork::Known& k = known(w, second);
      // Checking the data pointer skips slots that hold only a cached datatype.
      if (k.text.data() != nullptr && k.hash == second.hash && k.text == second.text) {
        tag = k.text_ref;
      } else {
        tag = text(w, second);
        if (!tag.pending) k = BatchWork::Known{second.hash, second.text, tag, NO_TERM};
      }
    }
    Ref type;
    BatchWork::Known& k = known(w, datatype);
    // iri != NO_TERM skips slots that hold only a cached tag.
    if (k.iri != NO_TERM && k.hash == datatype.hash && k.text == datatype.text) {
      type = Ref{k.iri, false};
    } else {
      type = iri(w, datatype);
      if (!type.pending) k = BatchWork::Known{datatype.hash, datatype.text, {}, type.value};
    }
    const std::optional<Direction> direction = direction_of(term.kind);
    // A pending part cannot belong to a stored literal, so the search happens only when all three
    // parts are known.
    if (!lexical.pending && !tag.pending && !type.pending) {
      std::optional<uint32_t> tag_hash;
      if (language) tag_hash = second.hash;
      uint64_t hash = literal_record_hash(store_, first.hash, datatype.hash, tag_hash, direction);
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
    // A simple literal gets 0 here and an empty second text, matching the zeroed second that
    // xsd:string folding leaves.
    m.second_hash = term.kind == ChunkTermKind::Simple ? 0 : second.hash;
    // Passing the form keeps, for example, a language literal and a typed literal with equal
    // second texts apart.
    m.hash = entity_hash(NewKind::Literal, m.text_hash, m.length, m.second_hash, m.second,
                         static_cast<uint8_t>(term.kind));
    m.a = lexical;
    m.b = tag;
    m.c = type;
    return Ref{add(w, m), true};
  }

  // The blank node's id or missing key; `written_key`, when given, receives the key.
  Ref blank(BatchWork& w, const BatchToIntern& in, std::string_view written,
            std::string* written_key = nullptr) {
    // The buffer is thread_local because batches run on several threads; it is reused between
    // calls.
    std::string& label = label_;
    label.assign(written);
    // A label "-<digits>" is renumbered by the batch's shift. For example, "-5" with shift 100
    // becomes "-105". A label with anything other than digits after '-' stays as it is.
    if (in.blank_shift != 0 && label.size() >= 2 && label[0] == '-') {
      uint64_t n = 0;
      auto [at, error] = std::from_chars(label.data() + 1, label.data() + label.size(), n);
      if (error == std::errc() && at == label.data() + label.size()) {
        label.resize(1);
        label += std::to_string(n + in.blank_shift);
      }
    }
    const uint32_t scope = scope_of_label(label, in.generated_scope, in.label_scope);
    // The key "{scope}:{label}" is written into w.keys. For example, scope 2 and label "x" give
    // "2:x".
    const uint64_t offset = w.keys.size();
    char digits[16];
    const char* digits_end = std::to_chars(digits, digits + 16, scope).ptr;
    w.keys.append(digits, static_cast<size_t>(digits_end - digits));
    w.keys += ':';
    w.keys += label;
    std::string_view key = std::string_view(w.keys).substr(offset);
    // The copy is made before the resize below drops the key text from w.keys, which would leave
    // `key` dangling.
    if (written_key != nullptr) written_key->append(key);
    const uint64_t key_hash = blank_key_hash(store_, key);
    // The stored blank node is reached through its label text "{scope}:b{n}", and that text
    // through blank_by_string.
    if (auto n = find_blank_key(store_, key, key_hash)) {
      char stored[32];
      size_t length = format_label(stored, scope, *n);
      w.keys.resize(offset);
      std::optional<StringId> s =
          find_str(store_, hashed(store_, std::string_view(stored, length)));
      if (!s || *s >= store_.blank_by_string.size() || store_.blank_by_string[*s] == NO_TERM) {
        internal_failure("a blank-node key without its blank node");
      }
      return Ref{store_.blank_by_string[*s], false};
    }
    Missing m;
    m.kind = NewKind::Key;
    m.key_offset = offset;
    m.length = static_cast<uint32_t>(key.size());
    m.text_hash = static_cast<uint32_t>(key_hash);
    m.scope = scope;
    m.hash = hash_words(0xD6E8FEB86659FD93ull, key_hash, m.length);
    return Ref{add(w, m), true};
  }

  // Appends `text` to `out` as one unambiguous field: a tag, its length, ':', the text.
  static void field(std::string& out, char tag, std::string_view text) {
    // For example, tag 'I' and text "ab" append "I2:ab". The length prefix keeps concatenated
    // fields unambiguous.
    char digits[24];
    out += tag;
    const char* digits_end = std::to_chars(digits, digits + 24, text.size()).ptr;
    out.append(digits, static_cast<size_t>(digits_end - digits));
    out += ':';
    out += text;
  }

  // A part of a triple term: its id or missing entry, its identity written to `key`.
  Ref part(BatchWork& w, const BatchToIntern& in, const rdf::RdfTerm& term, std::string& key) {
    if (term.is_triple()) return triple_term(w, in, term, key);
    if (term.is_iri()) {
      field(key, 'I', term.iri().text);
      return iri(w, hashed(store_, term.iri().text));
    }
    if (term.is_blank()) {
      std::string blank_key;
      // The blank node's full key, not its written label, enters the triple's identity, so equal
      // labels in different scopes stay apart.
      Ref ref = blank(w, in, term.blank().label, &blank_key);
      field(key, 'B', blank_key);
      return ref;
    }
    const rdf::Literal& l = term.literal();
    ChunkTerm recorded;
    std::string_view second;
    if (l.has_language()) {
      // Writing the form as 'a' + kind into the key separates literals that differ only in form.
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
  Ref triple_term(BatchWork& w, const BatchToIntern& in, const rdf::RdfTerm& term,
                  std::string& key) {
    const rdf::TripleTerm& triple = term.triple();
    // Both cases make the whole batch leave this path.
    if (!triple.parts || !triple.parts->predicate.is_iri()) {
      w.serial = true;  // not made by a parser: left to intern_term
      return Ref{};
    }
    std::string inner;
    Ref s = part(w, in, triple.parts->subject, inner);
    const std::string& predicate = triple.parts->predicate.iri().text;
    field(inner, 'I', predicate);
    Ref p = iri(w, hashed(store_, predicate));
    // For subject <s>, predicate <p> and object <o>, inner becomes "I1:sI1:pI1:o", and key then
    // receives "T12:I1:sI1:pI1:o".
    Ref o = part(w, in, triple.parts->object, inner);
    field(key, 'T', inner);
    if (!s.pending && !p.pending && !o.pending) {
      if (auto id = find_triple_term(store_, Triple{s.value, p.value, o.value})) {
        return Ref{*id, false};
      }
    }
    Missing m;
    m.kind = NewKind::Triple;
    // The triple's text is appended after the keys its nested parts added to w.keys.
    m.key_offset = w.keys.size();
    m.length = static_cast<uint32_t>(inner.size());
    w.keys += inner;
    m.hash = hash_words(0x8CB92BA72F3D8DD7ull, hash_text(seed_, inner), m.length);
    m.a = s;
    m.b = p;
    m.c = o;
    return Ref{add(w, m), true};
  }

  void look_up(size_t b) {
    const BatchToIntern& in = batches_[b];
    const TermBatch& batch = *in.batch;
    BatchWork& w = work_[b];
    w.reset();
    const size_t n = batch.terms.size();
    w.records.assign(n, 0);
    // Prefetching 12 terms ahead overlaps store look-ups with the work on the current term.
    constexpr size_t AHEAD = 12;
    for (size_t i = 0; i < n && i < AHEAD; ++i) prefetch_recorded(store_, batch.terms[i], implied_);
    for (size_t i = 0; i < n; ++i) {
      if (i + AHEAD < n) prefetch_recorded(store_, batch.terms[i + AHEAD], implied_);
      const ChunkTerm& term = batch.terms[i];
      if (term.kind == ChunkTermKind::SameAsBefore || term.kind == ChunkTermKind::Earlier) {
        continue;
      }
      if (term.kind == ChunkTermKind::Triple) {
        std::string key;
        Ref ref = triple_term(w, in, batch.triple_terms[term.offset], key);
        // The batch is left part-done; run sees serial and returns false.
        if (w.serial) return;
        w.records[i] = ref.pending ? PENDING | ref.value : ref.value;
        continue;
      }
      // A term's second text directly follows its first text in the batch's text.
      HashedText first{std::string_view(batch.text.data() + term.offset, term.first),
                       term.first_hash};
      HashedText second{
          std::string_view(batch.text.data() + term.offset + term.first, term.second),
          term.second_hash};
      Ref ref = term.kind == ChunkTermKind::Iri     ? iri(w, first)
                : term.kind == ChunkTermKind::Blank ? blank(w, in, first.text)
                                                    : literal(w, term, first, second);
      w.records[i] = ref.pending ? PENDING | ref.value : ref.value;
    }
  }

  // --- First places, sharded by hash.

  const Missing& entry(uint64_t place) const {
    // A place packs the batch index in the high 32 bits and the missing index in the low 32.
    return work_[place >> 32].missing[static_cast<uint32_t>(place)];
  }

  void find_first_places() {
    each_batch([&](size_t b) {
      BatchWork& w = work_[b];
      uint32_t counts[SHARDS + 1] = {};
      // Counting sort: counts go in at shard + 1, and the prefix sum turns them into start
      // offsets. Filling in ascending i keeps each shard's indices in ascending order.
      for (const Missing& m : w.missing) ++counts[(m.hash >> (64 - SHARD_BITS)) + 1];
      for (size_t s = 0; s < SHARDS; ++s) counts[s + 1] += counts[s];
      std::copy(counts, counts + SHARDS + 1, w.shard_start);
      w.by_shard.resize(w.missing.size());
      for (uint32_t i = 0; i < w.missing.size(); ++i) {
        w.by_shard[counts[w.missing[i].hash >> (64 - SHARD_BITS)]++] = i;
      }
    });
    shards_.resize(SHARDS);
    // Each entry belongs to exactly one shard, so shard tasks touch disjoint entries.
    tbb::parallel_for(size_t{0}, SHARDS, [&](size_t s) {
      size_t count = 0;
      for (const BatchWork& w : work_) count += w.shard_start[s + 1] - w.shard_start[s];
      std::vector<uint64_t>& table = shards_[s];
      // The table size is a power of two, at least 16 and at least twice the count. For example,
      // 20 entries give 64 slots.
      size_t slots = 16;
      while (slots < 2 * count) slots *= 2;
      // 0 marks an empty slot, which is why places are stored plus one.
      table.assign(slots, 0);
      const size_t mask = slots - 1;
      // Entries are met in batch order, and in ascending index within each batch. So the first
      // equal entry met is the one with the lowest place, and it becomes canonical for the rest.
      for (size_t b = 0; b < work_.size(); ++b) {
        BatchWork& w = work_[b];
        for (uint32_t k = w.shard_start[s]; k < w.shard_start[s + 1]; ++k) {
          const uint32_t i = w.by_shard[k];
          Missing& m = w.missing[i];
          const uint64_t place = uint64_t{b} << 32 | i;
          // Linear probing always ends, since the table holds at least twice as many slots as
          // entries.
          for (size_t slot = m.hash & mask;; slot = (slot + 1) & mask) {
            if (table[slot] == 0) {
              table[slot] = place + 1;
              m.canonical = place;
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
  bool missing_text(std::string_view text, uint32_t hash) const {
    // Only the probe's text is compared, and Text entries never read BatchWork::keys, so work_[0]
    // serves as the probe's batch.
    Missing probe;
    probe.kind = NewKind::Text;
    probe.text = text.data();
    probe.length = static_cast<uint32_t>(text.size());
    probe.hash = entity_hash(NewKind::Text, hash, probe.length);
    const std::vector<uint64_t>& table = shards_[probe.hash >> (64 - SHARD_BITS)];
    const size_t mask = table.size() - 1;
    // Probing stops at the first empty slot, as insertion did.
    for (size_t slot = probe.hash & mask; table[slot] != 0; slot = (slot + 1) & mask) {
      const uint64_t other = table[slot] - 1;
      if (same_entry(entry(other), work_[other >> 32], probe, work_[0])) return true;
    }
    return false;
  }

  // --- Counting and numbering the firsts.

  static bool is_first(const Missing& m, size_t b, uint32_t i) {
    return m.canonical == (uint64_t{b} << 32 | i);
  }

  void count_firsts() {
    each_batch([&](size_t b) {
      BatchWork& w = work_[b];
      for (uint32_t i = 0; i < w.missing.size(); ++i) {
        const Missing& m = w.missing[i];
        if (!is_first(m, b, i)) continue;
        // A new key also brings a new text (its stored label) and a new term (its blank node).
        switch (m.kind) {
          case NewKind::Text:
            ++w.new_texts;
            w.text_bytes += m.length;
            break;
          case NewKind::Iri:
            ++w.new_terms;
            break;
          case NewKind::Literal:
            ++w.new_terms;
            ++w.new_literals;
            break;
          case NewKind::Key:
            ++w.new_keys;
            ++w.new_texts;
            ++w.new_terms;
            w.key_bytes += m.length;
            break;
          case NewKind::Triple:
            ++w.new_triples;
            ++w.new_terms;
            break;
        }
      }
    });
    // The totals run in batch order. For example, with 100 stored texts, batch 0 adding 5 and
    // batch 1 adding 3, the text bases are 100 and 105 and new_texts_ is 8.
    uint64_t texts = string_count(store_), terms = term_count(store_),
             keys = store_.blank_keys.spans.size(), triple_terms = store_.triple_terms.size();
    size_t triples = triples_.size();
    for (size_t b = 0; b < work_.size(); ++b) {
      BatchWork& w = work_[b];
      w.text_base = next_id(texts, "texts");
      w.term_base = next_id(terms, "terms");
      w.key_base = next_id(keys, "blank-node keys");
      w.triple_base = next_id(triple_terms, "triple terms");
      texts += w.new_texts;
      triple_terms += w.new_triples;
      terms += w.new_terms;
      keys += w.new_keys;
      w.triple_at = triples;
      triples += batches_[b].batch->triple_count();
      new_literals_ += w.new_literals;
    }
    // The grand totals after the last batch also go through next_id, not only each batch's base.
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

  // Ids to this batch's firsts, in their order; the lengths of the labels of new keys.
  void number_firsts(size_t b) {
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
        case NewKind::Literal:
          m.id = term++;
          break;
        case NewKind::Key:
          m.id = key++;
          m.label = text++;
          m.term = term++;
          // The label's length depends on the key's id, so it can only be counted here. This is
          // why place_texts runs after number_firsts.
          w.text_bytes += format_label(label, m.scope, m.id);
          break;
        case NewKind::Triple:
          m.id = term++;
          m.label = triple++;
          break;
      }
    }
  }

  // A serial prefix sum gives each batch its own byte range, so batches can copy their texts in
  // parallel.
  void place_texts() {
    uint64_t text_at = 0, key_at = 0;
    for (BatchWork& w : work_) {
      w.text_at = text_at;
      w.key_at = key_at;
      text_at += w.text_bytes;
      key_at += w.key_bytes;
    }
    text_bytes_ = text_at;
    key_bytes_ = key_at;
  }

  // Every entry gets the ids of the first equal one (entries a first refers to come
  // before it in its batch, so they have theirs when it is met).
  void copy_from_firsts(size_t b) {
    BatchWork& w = work_[b];
    for (uint32_t i = 0; i < w.missing.size(); ++i) {
      Missing& m = w.missing[i];
      if (is_first(m, b, i)) {
        // An IRI's text may be a new text, so iri_by_string must reach the highest StringId an IRI
        // of this batch names.
        if (m.kind == NewKind::Iri) w.iri_list_end = std::max(w.iri_list_end, resolve(w, m.a) + 1);
        if (m.kind == NewKind::Key) w.blank_list_end = std::max(w.blank_list_end, m.label + 1);
        continue;
      }
      // The first may sit in another batch; its ids were all set by number_firsts before this
      // step.
      const Missing& first = entry(m.canonical);
      m.id = first.id;
      m.label = first.label;
      m.term = first.term;
    }
  }

  // Whether a new blank node's stored label is a text the store or this load holds
  // elsewhere: the one-by-one road would then not add it as a new text.
  bool label_clashes(size_t b) {
    const BatchWork& w = work_[b];
    char label[32];
    for (uint32_t i = 0; i < w.missing.size(); ++i) {
      const Missing& m = w.missing[i];
      if (m.kind != NewKind::Key || !is_first(m, b, i)) continue;
      std::string_view text(label, format_label(label, m.scope, m.id));
      HashedText h = hashed(store_, text);
      // A clash makes run return false and hands the whole window to the merger.
      if (find_str(store_, h) || missing_text(text, h.hash)) return true;
    }
    return false;
  }

  // --- Writing the store and the triples.

  uint32_t resolve(const BatchWork& w, Ref ref) const {
    if (!ref.pending) return ref.value;
    const Missing& m = w.missing[ref.value];
    // A Key entry's term is its blank node's TermId, while its id is the key's serial number.
    return m.kind == NewKind::Key ? m.term : m.id;
  }

  void grow_store() {
    // The rooms and the resized tables let the parallel writers store by index at positions fixed
    // in advance.
    text_room_ = store_.arena.claim(text_bytes_);
    key_room_ = store_.blank_keys.arena.claim(key_bytes_);
    store_.spans.resize(store_.spans.size() + new_texts_);
    store_.terms.resize(store_.terms.size() + new_terms_);
    store_.blank_keys.spans.resize(store_.blank_keys.spans.size() + new_keys_);
    // The lookup lists grow as term_for_string grows them: to the last text they name.
    uint32_t iri_end = 0, blank_end = 0;
    for (const BatchWork& w : work_) {
      iri_end = std::max(iri_end, w.iri_list_end);
      blank_end = std::max(blank_end, w.blank_list_end);
    }
    // The lookup lists only grow; new slots hold NO_TERM until written.
    if (store_.iri_by_string.size() < iri_end) store_.iri_by_string.resize(iri_end, NO_TERM);
    if (store_.blank_by_string.size() < blank_end) {
      store_.blank_by_string.resize(blank_end, NO_TERM);
    }
    store_.triple_terms.resize(store_.triple_terms.size() + new_triples_);
    store_.string_table.reserve(new_texts_);
    store_.term_table.reserve(new_literals_ + new_triples_);
    store_.triple_table.reserve(new_triples_);
    store_.blank_keys.table.reserve(new_keys_);
    triples_.resize(triple_count_);
  }

  void write_entries(size_t b) {
    BatchWork& w = work_[b];
    uint64_t text_at = w.text_at, key_at = w.key_at;
    auto put_text = [&](std::string_view text) {
      std::memcpy(text_room_.data + text_at, text.data(), text.size());
      // Spans hold absolute arena positions: the room's start plus the batch's offset.
      Span span{static_cast<uint32_t>(text_room_.start + text_at),
                static_cast<uint32_t>(text.size())};
      text_at += text.size();
      return span;
    };
    char label[32];
    // The table slots of the entries a few ahead are fetched while this one is written.
    constexpr uint32_t AHEAD = 8;
    auto prefetch = [&](const Missing& m) {
      if (m.kind == NewKind::Text) store_.string_table.prefetch(m.text_hash);
      if (m.kind == NewKind::Key) store_.blank_keys.table.prefetch(m.text_hash);
    };
    for (uint32_t i = 0; i < w.missing.size() && i < AHEAD; ++i) prefetch(w.missing[i]);
    for (uint32_t i = 0; i < w.missing.size(); ++i) {
      if (i + AHEAD < w.missing.size()) prefetch(w.missing[i + AHEAD]);
      const Missing& m = w.missing[i];
      // Only firsts write, so each new id is written once in the whole load.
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
          const StringId tag = language ? resolve(w, m.b) : NO_STRING;
          const std::optional<Direction> direction = direction_of(m.literal);
          store_.terms[m.id] = Term::literal(lexical, datatype, tag, direction);
          // The datatype hash is recomputed as literal() made it, so the record hash matches what
          // later look-ups compute.
          const uint32_t datatype_hash =
              implied_.of(m.literal, HashedText{m.second_text(), m.second_hash}).hash;
          std::optional<uint32_t> tag_hash;
          if (language) tag_hash = m.second_hash;
          store_.term_table.insert_shared(
              literal_record_hash(store_, m.text_hash, datatype_hash, tag_hash, direction), m.id);
          break;
        }
        case NewKind::Key: {
          std::string_view key = std::string_view(w.keys).substr(m.key_offset, m.length);
          std::memcpy(key_room_.data + key_at, key.data(), key.size());
          store_.blank_keys.spans[m.id] = Span{static_cast<uint32_t>(key_room_.start + key_at),
                                               static_cast<uint32_t>(key.size())};
          key_at += key.size();
          store_.blank_keys.table.insert_shared(m.text_hash, m.id);
          std::string_view text(label, format_label(label, m.scope, m.id));
          store_.spans[m.label] = put_text(text);
          store_.string_table.insert_shared(text_hash(seed_, text), m.label);
          store_.terms[m.term] = Term::blank(m.label);
          store_.blank_by_string[m.label] = m.term;
          break;
        }
        case NewKind::Triple: {
          const Triple triple{resolve(w, m.a), resolve(w, m.b), resolve(w, m.c)};
          // For a Triple entry, label holds its position in triple_terms.
          store_.triple_terms[m.label] = triple;
          store_.triple_table.insert_shared(triple_table_hash(store_, triple), m.label);
          store_.terms[m.id] = Term::triple(m.label);
          store_.term_table.insert_shared(triple_record_table_hash(store_, m.label), m.id);
          break;
        }
      }
    }
  }

  // Ids are collected per term position and then grouped in threes into this batch's slice of the
  // triple list.
  void write_triples(size_t b) {
    const BatchWork& w = work_[b];
    const TermBatch& batch = *batches_[b].batch;
    Triple* out = triples_.data() + w.triple_at;
    std::vector<TermId> ids(batch.terms.size());
    for (size_t i = 0; i < batch.terms.size(); ++i) {
      const ChunkTerm& term = batch.terms[i];
      TermId id;
      if (term.kind == ChunkTermKind::Earlier) {
        id = ids[term.offset];
      } else if (term.kind == ChunkTermKind::SameAsBefore) {
        // SameAsBefore repeats the term in the same role of the previous triple. For example,
        // position 3 takes the id of position 0.
        id = ids[i - 3];
      } else {
        const uint64_t r = w.records[i];
        id = r & PENDING ? resolve(w, Ref{static_cast<uint32_t>(r), true})
                         : static_cast<TermId>(r);
      }
      ids[i] = id;
    }
    // An incomplete last group of fewer than three ids writes no triple.
    for (size_t t = 0; t + 2 < ids.size(); t += 3) {
      out[t / 3] = Triple{ids[t], ids[t + 1], ids[t + 2]};
    }
  }

  void finish_tables() {
    // Each table is told how many entries insert_shared added during write_entries.
    store_.string_table.inserted(new_texts_);
    store_.term_table.inserted(new_literals_ + new_triples_);
    store_.triple_table.inserted(new_triples_);
    store_.blank_keys.table.inserted(new_keys_);
  }

  TermStore& store_;
  std::vector<Triple>& triples_;
  std::span<const BatchToIntern> batches_;
  // Kept from window to window, so that their memory is reused.
  std::vector<BatchWork> work_;
  // One open-addressing table per shard, holding place + 1, or 0 when the slot is empty.
  std::vector<std::vector<uint64_t>> shards_;
  uint64_t seed_ = 0;
  ImpliedDatatypes implied_;
  size_t new_texts_ = 0, new_terms_ = 0, new_keys_ = 0, new_literals_ = 0, new_triples_ = 0;
  size_t triple_count_ = 0;
  uint64_t text_bytes_ = 0, key_bytes_ = 0;
  TextArena::Room text_room_, key_room_;
  static thread_local std::string label_;
};

// Shared by all Work objects, with one copy per thread.
thread_local std::string BatchInterner::Work::label_;

BatchInterner::BatchInterner(TermStore& store, std::vector<Triple>& triples)
    : work_(std::make_unique<Work>(store, triples)) {}
BatchInterner::~BatchInterner() = default;

// An empty span returns true without touching the store.
bool BatchInterner::intern(std::span<const BatchToIntern> batches) {
  if (batches.empty()) return true;
  return work_->run(batches);
}

void BatchInterner::intern(std::span<const BatchToIntern> batches, TermMerger& merger) {
  // On false, each batch is merged one by one with its own shift and scopes.
  if (intern(batches)) return;
  for (const BatchToIntern& b : batches) {
    merger.set_blank_shift(b.blank_shift);
    merger.merge(*b.batch, b.generated_scope, b.label_scope);
  }
}

void reserve_for_load(TermStore& store, std::vector<Triple>& list, size_t triples, size_t terms) {
  auto reserve = [](auto& v, size_t more) {
    // Capacity grows only when it is short of size + more.
    if (v.capacity() < v.size() + more) v.reserve(v.size() + more);
  };
  reserve(list, triples);
  reserve(store.terms, terms);
  reserve(store.spans, terms);
  reserve(store.iri_by_string, terms);
}

bool intern_in_parallel(TermStore& store, std::vector<Triple>& triples,
                        std::span<const BatchToIntern> batches) {
  // A fresh interner per call, so the work memory is not kept between calls.
  return BatchInterner(store, triples).intern(batches);
}

void intern_batches(TermStore& store, std::vector<Triple>& triples,
                    std::span<const BatchToIntern> batches, TermMerger& merger) {
  // Batches the parallel path refuses fall back to the merger.
  BatchInterner(store, triples).intern(batches, merger);
}

}  // namespace shacl
