// Batches interned at once on the pool give the store and triples of merging them one by one.
#include "src/load/parallel/parallel_intern.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/term/ntriples_text.h"
#include "src/store/term_export.h"
#include "tests/cpp/store/store_fixture.h"

namespace shacl {
namespace {

const std::string EX = "http://example.org/";

// Every field of the store that the two roads must fill alike, and look-ups of every
// text and term through the tables (which the two roads fill in different orders).
void expect_same_store(const TermStore& a, const TermStore& b) {
  ASSERT_EQ(string_count(a), string_count(b));
  ASSERT_EQ(term_count(a), term_count(b));
  for (StringId id = 0; id < string_count(a); ++id) {
    ASSERT_EQ(string_text(a, id), string_text(b, id)) << id;
    ASSERT_EQ(find_str(b, string_text(a, id)), id);
  }
  for (TermId id = 0; id < term_count(a); ++id) {
    ASSERT_EQ(term_record(a, id), term_record(b, id)) << id;
    rdf::RdfTerm term = export_term(a, id);
    ASSERT_EQ(find_term(b, term), id) << rdf::ntriples_text(term);
  }
  EXPECT_EQ(a.iri_by_string, b.iri_by_string);
  EXPECT_EQ(a.blank_by_string, b.blank_by_string);
  EXPECT_EQ(a.blank_keys.terms, b.blank_keys.terms);
  ASSERT_EQ(a.blank_keys.spans.size(), b.blank_keys.spans.size());
  for (size_t n = 0; n < a.blank_keys.spans.size(); ++n) {
    EXPECT_EQ(a.blank_keys.arena.view(a.blank_keys.spans[n]),
              b.blank_keys.arena.view(b.blank_keys.spans[n]));
  }
}

// Interns the batches of `plan` on the pool into `store` and one by one into `reference` (a
// copy of `store` as it was): the same triples and the same store. The triples.
std::vector<Triple> intern_both_ways(TermStore& store, TermStore& reference,
                                     std::span<const BatchToIntern> plan) {
  std::vector<Triple> triples, expected;
  EXPECT_TRUE(intern_in_parallel(store, triples, plan));
  TermMerger merger(reference, expected);
  for (const BatchToIntern& b : plan) merger.merge(*b.batch, 0);
  EXPECT_EQ(triples, expected);
  expect_same_store(reference, store);
  return triples;
}

// Terms of every kind the loaders record, drawn from small pools so that they repeat
// within and across batches.
rdf::RdfTerm random_term(std::mt19937& random, bool subject) {
  const int n = static_cast<int>(random() % 40);
  const std::string i = std::to_string(n);
  switch (random() % (subject ? 3 : 10)) {
    case 0:
    case 1:
      return make_iri(EX + "e" + i);
    case 2:
      // Labels written in the document, and labels the parser generated.
      return make_blank(n % 2 ? "b" + i : "-" + std::to_string(1 + n / 2));
    case 3:
      return make_simple_literal("v" + i);
    case 4:
      return make_lang_literal("v" + i, n % 3 ? "en" : "de");
    case 5:
      return make_dir_literal("v" + i, "en", n % 2 ? rdf::Direction::Ltr : rdf::Direction::Rtl);
    case 6:
      return make_typed_literal(i, "http://www.w3.org/2001/XMLSchema#integer");
    case 7:
      // A new datatype IRI, and a typed literal that is the simple literal.
      return make_typed_literal("v" + i, n % 2 ? EX + "type" + std::to_string(n % 5)
                                               : "http://www.w3.org/2001/XMLSchema#string");
    case 8:
      // The text of an IRI met as a lexical form; triple terms, nested too.
      if (n % 3 == 0) return make_simple_literal(EX + "e" + i);
      return make_triple(random_term(random, true), make_iri(EX + "p" + std::to_string(n % 4)),
                         random_term(random, false));
    default:
      return make_iri(EX + "p" + std::to_string(n % 4));
  }
}

struct Batches {
  std::deque<TermBatch> batches;
  std::vector<BatchToIntern> plan;
};

Batches random_batches(std::mt19937& random, const TermStore& store, size_t count) {
  Batches out;
  for (size_t b = 0; b < count; ++b) {
    TermBatch& batch = out.batches.emplace_back();
    TermRecorder recorder(batch, string_seed(store));
    const size_t statements = random() % 30;
    for (size_t s = 0; s < statements; ++s) {
      rdf::RdfTerm subject = random_term(random, true);
      rdf::RdfTerm predicate = make_iri(EX + "p" + std::to_string(random() % 4));
      recorder.add(subject, predicate, random_term(random, false));
      if (random() % 3 == 0) recorder.add(subject, predicate, random_term(random, false));
    }
    // Batches of two chunks, with generated labels shifted in the second.
    const uint32_t chunk = b < count / 2 ? 0 : 1;
    out.plan.push_back({&batch, (chunk + 1) * CHUNK_BLANK_SCOPE_STRIDE, DATA_BLANK_SCOPE,
                        chunk == 0 ? 0u : uint64_t{random() % 5}});
  }
  return out;
}

TEST(ParallelIntern, WindowsOfBatchesGiveTheOneByOneIds) {
  std::mt19937 random(11);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    TermStore reference = vocabulary_store();
    // Some terms are in the store before: they keep their ids.
    for (int k = 0; k < round % 7; ++k) {
      intern_term(reference, random_term(random, false), DATA_BLANK_SCOPE);
    }
    TermStore store = clone_store(reference);
    Batches input = random_batches(random, store, 1 + random() % 12);
    std::vector<Triple> expected, triples;
    TermMerger merger(reference, expected);
    for (const BatchToIntern& b : input.plan) {
      merger.set_blank_shift(b.blank_shift);
      merger.merge(*b.batch, b.generated_scope, b.label_scope);
    }
    // In windows of any size, each interned on the pool.
    std::span<const BatchToIntern> rest(input.plan);
    while (!rest.empty()) {
      const size_t window = std::min<size_t>(rest.size(), 1 + random() % 5);
      ASSERT_TRUE(intern_in_parallel(store, triples, rest.first(window)));
      rest = rest.subspan(window);
    }
    EXPECT_EQ(triples, expected);
    expect_same_store(reference, store);
    // The tables were filled: interning more goes on alike in both stores.
    for (int k = 0; k < 20; ++k) {
      rdf::RdfTerm term = random_term(random, false);
      ASSERT_EQ(intern_term(store, term, 5), intern_term(reference, term, 5));
    }
    expect_same_store(reference, store);
  }
}

// One window of batches of statements `s p o`, one batch per list of objects, interned on
// the pool into `store` and one by one into a clone of it: the same triples and store.
void expect_window_as_one_by_one(TermStore& store,
                                 const std::vector<std::vector<rdf::RdfTerm>>& objects) {
  const rdf::RdfTerm s = make_iri(EX + "s"), p = make_iri(EX + "p");
  TermStore reference = clone_store(store);
  std::deque<TermBatch> batches;
  std::vector<BatchToIntern> plan;
  for (const std::vector<rdf::RdfTerm>& batch_objects : objects) {
    TermBatch& batch = batches.emplace_back();
    TermRecorder recorder(batch, string_seed(store));
    for (const rdf::RdfTerm& object : batch_objects) recorder.add(s, p, object);
    plan.push_back({&batch, 0, 0, 0});
  }
  intern_both_ways(store, reference, plan);
}

// A new IRI whose text came first as a lexical form: the IRI lookup list must still reach
// that text, whether it came in an earlier batch of the window or earlier in the same one.
TEST(ParallelIntern, NewIriOfATextMetBeforeAsALexicalForm) {
  const std::string late = EX + "late";
  struct Case {
    std::string name;
    std::vector<std::vector<rdf::RdfTerm>> objects;  // per batch, one statement each
  };
  const std::vector<Case> cases = {
      {"earlier batch", {{make_simple_literal(late)}, {make_iri(late)}}},
      {"same batch", {{make_simple_literal(late), make_iri(late)}}},
      {"earlier batch, later IRIs",
       {{make_simple_literal(late)}, {make_iri(late), make_iri(EX + "after")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TermStore store = vocabulary_store();
    expect_window_as_one_by_one(store, c.objects);
  }
}

// Two texts of one length whose string hashes are equal under `store`'s seed: they share
// their table slots and, as IRIs or literals, their hashes in the shards of first places, so
// only comparing the texts tells them apart.
std::pair<std::string, std::string> texts_of_equal_hash(const TermStore& store,
                                                        const std::string& prefix = EX) {
  std::unordered_map<uint32_t, std::string> seen;
  for (uint32_t n = 0;; ++n) {
    std::string text = prefix + std::to_string(10000000 + n);
    auto [at, added] = seen.emplace(text_hash(string_seed(store), text), text);
    if (!added) return {at->second, text};
  }
}

TEST(ParallelIntern, TextsOfEqualHashAndLengthStayApart) {
  struct Case {
    std::string name;
    bool first_in_store;                    // the first text interned before the window
    std::vector<std::vector<int>> objects;  // per batch: 0/1 the IRI of a text, 2/3 its literal
  };
  const std::vector<Case> cases = {
      {"across batches", false, {{0}, {1}, {3, 2}}},
      {"in one batch", false, {{0, 1, 2, 3}}},
      {"one in the store", true, {{1}, {0, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TermStore store = vocabulary_store();
    const auto [a, b] = texts_of_equal_hash(store);
    ASSERT_EQ(a.size(), b.size());
    const rdf::RdfTerm terms[] = {make_iri(a), make_iri(b), make_simple_literal(a),
                                  make_simple_literal(b)};
    if (c.first_in_store) intern_term(store, terms[0], DATA_BLANK_SCOPE);
    std::vector<std::vector<rdf::RdfTerm>> objects;
    for (const std::vector<int>& batch : c.objects) {
      std::vector<rdf::RdfTerm>& out = objects.emplace_back();
      for (int object : batch) out.push_back(terms[object]);
    }
    expect_window_as_one_by_one(store, objects);
    EXPECT_NE(find_term(store, terms[0]), find_term(store, terms[1]));
  }
}

TEST(ParallelIntern, LeavesToTheOneByOneRoadWhatItDoesNotIntern) {
  const rdf::RdfTerm s = make_iri(EX + "s"), p = make_iri(EX + "p");
  struct Case {
    std::string name;
    rdf::RdfTerm object;
  };
  // A lexical form equal to the stored label the new blank node gets (vocabulary_store has
  // no blank nodes, so the first is 0:b0), alone or inside a triple term.
  const std::vector<Case> cases = {
      {"label as lexical form", make_simple_literal("0:b0")},
      {"label in a triple term", make_triple(s, p, make_simple_literal("0:b0"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TermStore store = vocabulary_store();
    TermStore reference = clone_store(store);
    TermBatch batch;
    TermRecorder recorder(batch, string_seed(store));
    recorder.add(make_blank("a"), p, c.object);
    std::vector<Triple> triples, expected;
    const std::vector<BatchToIntern> plan = {{&batch, 0, 0, 0}};
    EXPECT_FALSE(intern_in_parallel(store, triples, plan));
    EXPECT_TRUE(triples.empty());
    expect_same_store(reference, store);
    // intern_batches then merges one by one.
    TermMerger merger(store, triples);
    intern_batches(store, triples, plan, merger);
    TermMerger one_by_one(reference, expected);
    one_by_one.merge(batch, 0);
    EXPECT_EQ(triples, expected);
    expect_same_store(reference, store);
  }
}

// Blank nodes written in the document and generated by the parser, over batches and
// windows: their keys are made once per record, ahead of the look-up, so a key must come
// out the same wherever it is first met, and keep its scope and shift.
TEST(ParallelIntern, BlankNodeKeysAcrossBatchesWindowsAndScopes) {
  const rdf::RdfTerm p = make_iri(EX + "p"), o = make_iri(EX + "o");
  struct BatchSpec {
    uint32_t label_scope;
    uint64_t blank_shift;
    std::vector<std::string> labels;  // statements "label p next-label", or in triple terms
    bool in_triple_terms = false;
  };
  struct Case {
    std::string name;
    std::vector<std::vector<BatchSpec>> windows;
  };
  std::vector<std::string> many, many_again;
  for (int n = 0; n < 40; ++n) many.push_back("n" + std::to_string(n));
  many_again.assign(many.rbegin(), many.rend());
  const std::vector<Case> cases = {
      {"first met in a later batch, again in the next window",
       {{{1, 0, {"a"}}, {1, 0, {"x", "a"}}}, {{1, 0, {"x", "y"}}}}},
      {"the same label in two scopes", {{{1, 0, {"x"}}, {2, 0, {"x"}}}, {{2, 0, {"x", "z"}}}}},
      {"generated labels shifted",
       {{{1, 0, {"-1", "-2", "-4"}}, {1, 3, {"-1", "-12", "-x1"}}},
        {{1, 3, {"-4", "-1", "-x1"}}, {1, 0, {"-x1", "-7"}}}}},
      {"more blank nodes in a batch than are looked up ahead",
       {{{1, 0, many}, {1, 0, many_again}}, {{1, 0, many_again}}}},
      {"in triple terms, met before and after",
       {{{1, 0, {"a"}}, {1, 0, {"a", "b"}, true}}, {{1, 0, {"b", "c"}, true}, {1, 0, {"c"}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TermStore store = vocabulary_store();
    TermStore reference = clone_store(store);
    std::vector<Triple> triples, expected;
    TermMerger merger(reference, expected);
    std::deque<TermBatch> batches;
    for (const std::vector<BatchSpec>& window : c.windows) {
      std::vector<BatchToIntern> plan;
      for (const BatchSpec& spec : window) {
        TermBatch& batch = batches.emplace_back();
        TermRecorder recorder(batch, string_seed(store));
        const size_t n = spec.labels.size();
        for (size_t k = 0; k < n; ++k) {
          const rdf::RdfTerm s = make_blank(spec.labels[k]);
          const rdf::RdfTerm next = make_blank(spec.labels[(k + 1) % n]);
          if (spec.in_triple_terms) {
            recorder.add(make_triple(s, p, next), p, make_triple(next, p, o));
          } else {
            recorder.add(s, p, next);
          }
        }
        plan.push_back({&batch, 7, spec.label_scope, spec.blank_shift});
        merger.set_blank_shift(spec.blank_shift);
        merger.merge(batch, 7, spec.label_scope);
      }
      ASSERT_TRUE(intern_in_parallel(store, triples, plan));
    }
    EXPECT_EQ(triples, expected);
    expect_same_store(reference, store);
  }
}

// Two blank-node labels of one length whose string hashes are equal: the key table hashes a
// key from its scope and its label's hash and length, so their keys share a hash and only
// comparing the labels tells them apart, on both roads.
TEST(ParallelIntern, BlankNodeKeysOfEqualHashStayApart) {
  const rdf::RdfTerm p = make_iri(EX + "p");
  struct Case {
    std::string name;
    bool first_in_store;                    // blank node 0 interned before the window
    std::vector<std::vector<int>> objects;  // per batch, statements "0 p object"
  };
  const std::vector<Case> cases = {
      {"in one batch", false, {{1, 0, 1}}},
      {"across batches", false, {{0}, {1}, {1, 0}}},
      {"one in the store", true, {{1}, {1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TermStore store = vocabulary_store();
    const auto [a, b] = texts_of_equal_hash(store, "b");
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(blank_key_hash(store, 0, text_hash(string_seed(store), a), a.size()),
              blank_key_hash(store, 0, text_hash(string_seed(store), b), b.size()));
    const rdf::RdfTerm blanks[] = {make_blank(a), make_blank(b)};
    if (c.first_in_store) intern_term(store, blanks[0], 0);
    TermStore reference = clone_store(store);
    std::deque<TermBatch> batches;
    std::vector<BatchToIntern> plan;
    for (const std::vector<int>& objects : c.objects) {
      TermBatch& batch = batches.emplace_back();
      TermRecorder recorder(batch, string_seed(store));
      for (int object : objects) recorder.add(blanks[0], p, blanks[object]);
      plan.push_back({&batch, 0, 0, 0});
    }
    const std::vector<Triple> triples = intern_both_ways(store, reference, plan);
    // Statements "a p a" and "a p b": one blank node for a, another for b.
    std::set<TermId> subjects, objects;
    for (const Triple& t : triples) {
      subjects.insert(t.subject);
      objects.insert(t.object);
    }
    EXPECT_EQ(subjects.size(), 1u);
    EXPECT_EQ(objects.size(), 2u);
    EXPECT_EQ(store.blank_keys.spans.size(), 2u);
  }
}

// A text of a label's shape that the store held before the window: interned one by one,
// by an earlier window, or held by the store a clone was made of. A new blank node whose
// label is that text is left to the one-by-one road; one with another label is not.
TEST(ParallelIntern, ChecksNewLabelsAgainstTextsTheStoreHeldBefore) {
  const rdf::RdfTerm s = make_iri(EX + "s"), p = make_iri(EX + "p");
  enum class Before { OneByOne, EarlierWindow, Clone };
  struct Case {
    std::string name;
    Before before;
    std::string text;
    bool clashes;
  };
  // vocabulary_store has no blank nodes: the first new one gets the label 0:b0.
  const std::vector<Case> cases = {
      {"one by one", Before::OneByOne, "0:b0", true},
      {"earlier window", Before::EarlierWindow, "0:b0", true},
      {"clone", Before::Clone, "0:b0", true},
      {"another label, one by one", Before::OneByOne, "0:b1", false},
      {"another label, earlier window", Before::EarlierWindow, "0:b1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TermStore store = vocabulary_store();
    std::deque<TermBatch> batches;
    auto plan_of = [&](const rdf::RdfTerm& subject, const rdf::RdfTerm& object) {
      TermBatch& batch = batches.emplace_back();
      TermRecorder recorder(batch, string_seed(store));
      recorder.add(subject, p, object);
      return std::vector<BatchToIntern>{{&batch, 0, 0, 0}};
    };
    std::vector<Triple> triples;
    const rdf::RdfTerm text = make_simple_literal(c.text);
    if (c.before == Before::EarlierWindow) {
      ASSERT_TRUE(intern_in_parallel(store, triples, plan_of(s, text)));
    } else {
      intern_term(store, text, DATA_BLANK_SCOPE);
    }
    if (c.before == Before::Clone) store = clone_store(store);
    TermStore reference = clone_store(store);
    std::vector<Triple> expected = triples;
    const std::vector<BatchToIntern> plan = plan_of(make_blank("a"), make_iri(EX + "o"));
    EXPECT_EQ(intern_in_parallel(store, triples, plan), !c.clashes);
    if (c.clashes) {
      TermMerger merger(store, triples);
      intern_batches(store, triples, plan, merger);
    }
    TermMerger one_by_one(reference, expected);
    one_by_one.merge(*plan[0].batch, 0);
    EXPECT_EQ(triples, expected);
    expect_same_store(reference, store);
  }
}

}  // namespace
}  // namespace shacl
