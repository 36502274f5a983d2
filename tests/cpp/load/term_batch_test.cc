// Recorded and merged statements give the ids of interning each statement in turn.
#include "src/load/term_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/error/error.h"
#include "tests/cpp/store/store_fixture.h"

namespace shacl {
namespace {

const std::string EX = "http://example.org/";
const std::string INTEGER = "http://www.w3.org/2001/XMLSchema#integer";

// The statements cover a repeated subject and predicate, language tags that differ only in case,
// both directions, one lexical form under two datatypes, blank nodes as subject and as object,
// triple terms nested twice, an exact repeat and an empty literal.
std::vector<rdf::RdfTriple> statements() {
  auto iri = [](std::string local) { return make_iri(EX + local); };
  rdf::RdfTerm quoted = make_triple(iri("s"), iri("p"), make_lang_literal("q", "en"));
  return {
      {iri("s"), iri("p"), iri("o")},
      {iri("s"), iri("p"), make_simple_literal("o")},  // same subject and predicate
      {iri("s"), iri("q"), make_lang_literal("o", "en")},
      {iri("t"), iri("q"), make_lang_literal("o", "EN")},
      {iri("t"), iri("p"), make_dir_literal("o", "en", rdf::Direction::Ltr)},
      {iri("t"), iri("p"), make_dir_literal("o", "en", rdf::Direction::Rtl)},
      {make_blank("b"), iri("p"), make_typed_literal("5", INTEGER)},
      {make_blank("b"), iri("p"), make_typed_literal("5", EX + "new-datatype")},
      {make_blank("c"), iri("s"), make_blank("b")},
      {iri("o"), iri("p"), quoted},
      {iri("u"), iri("p"), make_triple(iri("s"), iri("p"), quoted)},
      {iri("s"), iri("p"), iri("o")},  // all three met before
      {iri("s"), iri("p"), make_simple_literal("5")},
      {iri("o"), iri("p"), make_simple_literal("")},
  };
}

// Interns every statement as the one-thread loader does: subject, predicate, object.
std::vector<Triple> intern_each(TermStore& store, const std::vector<rdf::RdfTriple>& list,
                                uint32_t scope) {
  std::vector<Triple> out;
  for (const rdf::RdfTriple& t : list) {
    TermId s = intern_term(store, t.subject, scope);
    // The predicate is interned from its IRI text with term_for_string, not through intern_term.
    TermId p = term_for_string(store, intern_str(store, t.predicate.iri().text), false);
    TermId o = intern_term(store, t.object, scope);
    out.push_back({s, p, o});
  }
  return out;
}

// The string and term tables are compared entry by entry, so both stores must have been filled in
// the same order, not just with the same content.
void expect_same_store(const TermStore& a, const TermStore& b) {
  ASSERT_EQ(string_count(a), string_count(b));
  ASSERT_EQ(term_count(a), term_count(b));
  for (StringId id = 0; id < string_count(a); ++id)
    EXPECT_EQ(string_text(a, id), string_text(b, id));
  for (TermId id = 0; id < term_count(a); ++id) EXPECT_EQ(term_record(a, id), term_record(b, id));
}

// Whatever the batch size, merging recorded batches must give the same triple ids and the same
// store as interning each statement in turn.
TEST(TermBatchTest, BatchesOfAnySizeGiveTheIdsOfInterningEachStatement) {
  const std::vector<rdf::RdfTriple> list = statements();
  TermStore reference = vocabulary_store();
  // Terms already in the store are found, not added again.
  intern_term(reference, make_iri(EX + "q"), 0);
  // With 14 statements and size 5, merges follow statements 5, 10 and 14. The last batch holds
  // four statements and is flushed by the `i + 1 == list.size()` test.
  for (size_t batch_size : {size_t{1}, size_t{2}, size_t{5}, list.size()}) {
    SCOPED_TRACE(batch_size);
    // Both stores are clones of one reference, so their ids start from the same point.
    TermStore store = clone_store(reference);
    TermStore expected_store = clone_store(reference);
    std::vector<Triple> expected = intern_each(expected_store, list, SHAPES_BLANK_SCOPE);
    std::vector<Triple> triples;
    TermBatch batch;
    // The recorder hashes texts with this store's seed. A batch recorded with another store's seed
    // is refused at merge, as the last test shows.
    TermRecorder recorder(batch, string_seed(store));
    TermMerger merger(store, triples);
    for (size_t i = 0; i < list.size(); ++i) {
      recorder.add(list[i].subject, list[i].predicate, list[i].object);
      if ((i + 1) % batch_size == 0 || i + 1 == list.size()) {
        merger.merge(batch, SHAPES_BLANK_SCOPE);
        // The batch is cleared after each merge, so the next batch starts empty.
        recorder.clear();
      }
    }
    EXPECT_EQ(triples, expected);
    expect_same_store(store, expected_store);
  }
}

TEST(TermBatchTest, RepeatedTermsAreRecordedOnce) {
  TermStore store = vocabulary_store();
  TermBatch batch;
  TermRecorder recorder(batch, string_seed(store));
  const rdf::RdfTerm s = make_iri(EX + "s"), p = make_iri(EX + "p");
  const rdf::RdfTerm o = make_lang_literal("o", "en");
  recorder.add(s, p, o);
  recorder.add(s, p, o);
  recorder.add(make_iri(EX + "t"), p, make_lang_literal("o", "de"));
  // Three statements give nine records, three per statement in subject, predicate, object order.
  ASSERT_EQ(batch.terms.size(), 9u);
  EXPECT_EQ(batch.terms[3].kind, ChunkTermKind::SameAsBefore);
  EXPECT_EQ(batch.terms[4].kind, ChunkTermKind::SameAsBefore);
  // The repeated object at record 5 is an Earlier reference to record 2, where its text was first
  // recorded.
  EXPECT_EQ(batch.terms[5].kind, ChunkTermKind::Earlier);
  EXPECT_EQ(batch.terms[5].offset, 2u);
  EXPECT_EQ(batch.terms[7].kind, ChunkTermKind::SameAsBefore);
  EXPECT_EQ(batch.terms[8].kind, ChunkTermKind::Language);  // another tag, another term
  // Each distinct term stores its texts once, lexical form then tag ("o" + "en"). "o" is stored
  // again with "de" because a term with another tag is another term.
  EXPECT_EQ(batch.text, EX + "s" + EX + "p" + "oen" + EX + "t" + "ode");
}

// The term that record `i` of `batch` stands for, as a text naming its form and texts.
std::string recorded_term(const TermBatch& batch, size_t i) {
  // References are followed until a record that holds text. SameAsBefore points three records back
  // (same position in the previous statement), and Earlier points to its offset.
  while (batch.terms[i].kind == ChunkTermKind::SameAsBefore ||
         batch.terms[i].kind == ChunkTermKind::Earlier) {
    const ChunkTerm& term = batch.terms[i];
    const size_t earlier = term.kind == ChunkTermKind::Earlier ? term.offset : i - 3;
    // A reference that does not point back fails the test and returns a marker instead of looping.
    EXPECT_LT(earlier, i);
    if (earlier >= i) return "a reference forward";
    i = earlier;
  }
  const ChunkTerm& term = batch.terms[i];
  if (term.kind == ChunkTermKind::Triple) return "triple";
  // The two texts lie side by side in batch.text from the record's offset, and their stored hashes
  // must match text_hash under the batch seed.
  EXPECT_LE(term.offset + term.first + term.second, batch.text.size());
  const std::string_view first(batch.text.data() + term.offset, term.first);
  const std::string_view second(batch.text.data() + term.offset + term.first, term.second);
  EXPECT_EQ(term.first_hash, text_hash(batch.seed, first));
  if (!second.empty()) {
    EXPECT_EQ(term.second_hash, text_hash(batch.seed, second));
  }
  return std::to_string(static_cast<int>(term.kind)) + "|" + std::string(first) + "|" +
         std::string(second);
}

// Builds, from the term itself, the same "kind|first|second" string that recorded_term builds from
// a record. A language literal's kind is chosen by its direction, and an empty datatype means
// Simple.
std::string expected_term(const rdf::RdfTerm& t) {
  auto form = [](ChunkTermKind kind, std::string_view first, std::string_view second) {
    return std::to_string(static_cast<int>(kind)) + "|" + std::string(first) + "|" +
           std::string(second);
  };
  if (t.is_iri()) return form(ChunkTermKind::Iri, t.iri().text, "");
  if (t.is_blank()) return form(ChunkTermKind::Blank, t.blank().label, "");
  const rdf::Literal& l = t.literal();
  if (l.has_language()) {
    return form(!l.direction                          ? ChunkTermKind::Language
                : *l.direction == rdf::Direction::Ltr ? ChunkTermKind::LanguageLtr
                                                      : ChunkTermKind::LanguageRtl,
                l.lexical, l.language);
  }
  if (l.datatype.empty()) return form(ChunkTermKind::Simple, l.lexical, "");
  return form(ChunkTermKind::Typed, l.lexical, l.datatype);
}

// More terms than the recorder keeps in mind, of every form, short and long texts, texts
// that another form shares, in batches taken one after the other: each record stands for
// its statement's term, and no record refers to one of a batch taken before.
TEST(TermBatchTest, RecordsStandForTheirTermsAcrossManyTermsAndTakenBatches) {
  // A 60-character run makes some IRIs and one datatype long.
  const std::string LONG(60, 'x');
  auto term = [&](size_t n) -> rdf::RdfTerm {
    // n % 7 picks the form and n % 7000 the text. Because 7000 is a multiple of 7 and even, n and
    // n + 7000 give the same term, except for typed literals: 7000 % 3 is 1, so the datatype
    // choice can change while the lexical form stays.
    const std::string k = std::to_string(n % 7000);
    switch (n % 7) {
      case 0:
        return make_iri(EX + k);
      case 1:
        return make_iri(EX + LONG + k);
      case 2:
        return make_simple_literal(k);
      case 3:
        return make_lang_literal(k, n % 2 ? "en" : "de");
      case 4:
        return make_dir_literal(k, "en", n % 2 ? rdf::Direction::Ltr : rdf::Direction::Rtl);
      case 5:
        return make_typed_literal(k, n % 3 ? INTEGER : EX + LONG);
      default:
        return make_blank(k);
    }
  };
  TermStore store = vocabulary_store();
  TermBatch batch;
  TermRecorder recorder(batch, string_seed(store));
  std::vector<TermBatch> taken;
  std::vector<std::vector<std::string>> expected(1);
  for (size_t i = 0; i < 30000; ++i) {
    // Subjects are term(i / 5 * 7), always IRIs, each repeated for five statements. Predicates
    // cycle through three IRIs. Objects run through every form, since 31 % 7 is 3.
    const rdf::RdfTerm s = term(i / 5 * 7), p = term(i % 3 * 7), o = term(i * 31);
    recorder.add(s, p, o);
    for (const rdf::RdfTerm* t : {&s, &p, &o}) expected.back().push_back(expected_term(*t));
    // Batches are taken after statements 8999, 17999 and 26999. The final take adds a fourth batch
    // with the last 3000 statements.
    if (i % 9000 == 8999) {
      taken.push_back(i % 2 ? recorder.take() : recorder.take(TermBatch()));
      // Each taken batch gets its own expected list, so a record must resolve within its own
      // batch.
      expected.emplace_back();
    }
  }
  taken.push_back(recorder.take());
  ASSERT_EQ(taken.size(), expected.size());
  size_t references = 0;
  for (size_t b = 0; b < taken.size(); ++b) {
    SCOPED_TRACE(b);
    ASSERT_EQ(taken[b].terms.size(), expected[b].size());
    for (size_t i = 0; i < expected[b].size(); ++i) {
      ASSERT_EQ(recorded_term(taken[b], i), expected[b][i]) << "record " << i;
      // Only Earlier records are counted as references here.
      references += taken[b].terms[i].kind == ChunkTermKind::Earlier;
    }
  }
  // Out of 90000 records, more than 10000 must be Earlier references.
  EXPECT_GT(references, 10000u);  // the recorder does find repeated terms
}

// A term met again after every new one stays found, whichever slots the new ones fall on
// (with one slot per key, about 5 of these 20000 subjects would put the object out).
TEST(TermBatchTest, ATermMetAgainAndAgainAmongNewOnesIsRecordedOnce) {
  TermStore store = vocabulary_store();
  TermBatch batch;
  TermRecorder recorder(batch, string_seed(store));
  const rdf::RdfTerm p = make_iri(EX + "p"), o = make_iri(EX + "o");
  // Every statement has a new subject and the same predicate and object.
  for (size_t i = 0; i < 20000; ++i) recorder.add(make_iri(EX + "s" + std::to_string(i)), p, o);
  size_t objects_with_text = 0;
  // Objects sit at records 2, 5, 8, …
  for (size_t i = 2; i < batch.terms.size(); i += 3) {
    objects_with_text += batch.terms[i].kind != ChunkTermKind::Earlier;
  }
  // Only the first object may carry text; each later one must be an Earlier reference.
  EXPECT_EQ(objects_with_text, 1u);
}

// Both stores are built the same way, yet a batch recorded for one store is refused by a merger
// into the other.
TEST(TermBatchTest, BatchOfAnotherStoreIsAnInternalFailure) {
  TermStore one = vocabulary_store();
  TermStore other = vocabulary_store();
  TermBatch batch;
  TermRecorder recorder(batch, string_seed(one));
  recorder.add(make_iri(EX + "s"), make_iri(EX + "p"), make_iri(EX + "o"));
  std::vector<Triple> triples;
  TermMerger merger(other, triples);
  EXPECT_THROW(merger.merge(batch, 0), InternalFailure);
  // The failure leaves the triple list untouched.
  EXPECT_TRUE(triples.empty());
}

}  // namespace
}  // namespace shacl
