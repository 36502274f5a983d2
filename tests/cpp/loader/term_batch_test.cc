// Recorded and merged statements give the ids of interning each statement in turn.
#include "src/load/term_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/store/error.h"
#include "tests/cpp/store/store_fixture.h"

namespace shacl {
namespace {

const std::string EX = "http://example.org/";
const std::string INTEGER = "http://www.w3.org/2001/XMLSchema#integer";

// The statements include a subject and predicate repeated together, tags differing only in case,
// both directions, one lexical form with two datatypes, blank nodes on both sides, nested triple
// terms, an exact repeat and an empty literal.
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
    // The predicate is interned from its IRI text through term_for_string.
    TermId p = term_for_string(store, intern_str(store, t.predicate.iri().text), false);
    // Subject, predicate, then object: this order fixes which ids new terms receive.
    TermId o = intern_term(store, t.object, scope);
    out.push_back({s, p, o});
  }
  return out;
}

// The tables must agree at every id, which holds only if both stores were filled in the same
// order.
void expect_same_store(const TermStore& a, const TermStore& b) {
  ASSERT_EQ(string_count(a), string_count(b));
  ASSERT_EQ(term_count(a), term_count(b));
  for (StringId id = 0; id < string_count(a); ++id)
    EXPECT_EQ(string_text(a, id), string_text(b, id));
  for (TermId id = 0; id < term_count(a); ++id) EXPECT_EQ(term_record(a, id), term_record(b, id));
}

// The triples and the store after merging must match interning the statements one at a time, for
// every batch size tried.
TEST(TermBatchTest, BatchesOfAnySizeGiveTheIdsOfInterningEachStatement) {
  const std::vector<rdf::RdfTriple> list = statements();
  TermStore reference = vocabulary_store();
  // Terms already in the store are found, not added again.
  intern_term(reference, make_iri(EX + "q"), 0);
  // For size 2 the 14 statements give seven merges. For size 5 they give three, the last flushed
  // by the end-of-list test.
  for (size_t batch_size : {size_t{1}, size_t{2}, size_t{5}, list.size()}) {
    SCOPED_TRACE(batch_size);
    TermStore store = clone_store(reference);
    TermStore expected_store = clone_store(reference);
    std::vector<Triple> expected = intern_each(expected_store, list, SHAPES_BLANK_SCOPE);
    std::vector<Triple> triples;
    TermBatch batch;
    TermRecorder recorder(batch, string_seed(store));
    // The merger appends into triples and interns into store. The recorder hashes with that same
    // store's seed.
    TermMerger merger(store, triples);
    for (size_t i = 0; i < list.size(); ++i) {
      recorder.add(list[i].subject, list[i].predicate, list[i].object);
      if ((i + 1) % batch_size == 0 || i + 1 == list.size()) {
        merger.merge(batch, SHAPES_BLANK_SCOPE);
        // Clearing after each merge starts the next batch empty.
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
  // Three statements give nine records.
  ASSERT_EQ(batch.terms.size(), 9u);
  // Records 3 and 4 repeat the subject and predicate of the statement before.
  EXPECT_EQ(batch.terms[3].kind, ChunkTermKind::SameAsBefore);
  EXPECT_EQ(batch.terms[4].kind, ChunkTermKind::SameAsBefore);
  // The repeated object refers to record 2 by offset.
  EXPECT_EQ(batch.terms[5].kind, ChunkTermKind::Earlier);
  EXPECT_EQ(batch.terms[5].offset, 2u);
  EXPECT_EQ(batch.terms[7].kind, ChunkTermKind::SameAsBefore);
  // The tag "de" differs from "en", so this literal is a new term with its own text.
  EXPECT_EQ(batch.terms[8].kind, ChunkTermKind::Language);  // another tag, another term
  // Texts are stored once per distinct term, the lexical form followed by its tag.
  EXPECT_EQ(batch.text, EX + "s" + EX + "p" + "oen" + EX + "t" + "ode");
}

// Two stores built alike still differ for the merge. A batch recorded for one store makes a merge
// into the other throw, and no triple is appended.
TEST(TermBatchTest, BatchOfAnotherStoreIsAnInternalFailure) {
  TermStore one = vocabulary_store();
  TermStore other = vocabulary_store();
  TermBatch batch;
  TermRecorder recorder(batch, string_seed(one));
  recorder.add(make_iri(EX + "s"), make_iri(EX + "p"), make_iri(EX + "o"));
  std::vector<Triple> triples;
  TermMerger merger(other, triples);
  EXPECT_THROW(merger.merge(batch, 0), InternalFailure);
  EXPECT_TRUE(triples.empty());
}

}  // namespace
}  // namespace shacl
