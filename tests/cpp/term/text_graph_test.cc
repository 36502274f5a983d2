// TextGraph: terms read back from their N-Triples texts, the order of whole N-Triples lines,
// one copy of each triple, and a pool that finds its texts again after shrinking.
#include "lib/term/text_graph.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "lib/term/ntriples_text.h"

namespace rdf {
namespace {

std::vector<RdfTerm> flat_terms() {
  return {
      make_iri("http://ex/a"),
      make_iri(""),
      make_blank("r1"),
      make_blank("0_b7"),
      make_simple_literal(""),
      make_simple_literal("a \"quoted\" \\ line\nwith\ttabs\r\b\f and \x01\x7f"),
      make_simple_literal("\xEF\xBF\xBE and \xEF\xBF\xBF, \xC3\xA9 and \xF0\x9F\x98\x80"),
      make_simple_literal("ends with a backslash \\"),
      make_lang_literal("chat", "fr"),
      make_lang_literal("\"@en\"", "en-GB"),
      make_dir_literal("x--ltr", "ar", Direction::Rtl),
      make_dir_literal("y", "en", Direction::Ltr),
      make_typed_literal("5", "http://www.w3.org/2001/XMLSchema#integer"),
      make_typed_literal("a\"^^<x>", "http://ex/dt"),
      make_typed_literal("x", "http://www.w3.org/1999/02/22-rdf-syntax-ns#langString"),
  };
}

TEST(TextGraph, FlatTermsReadBackFromTheirTexts) {
  for (const RdfTerm& term : flat_terms()) {
    const std::string text = ntriples_text(term);
    EXPECT_EQ(flat_term_from_ntriples(text), term) << text;
  }
}

// The order a writer gets: the triples' N-Triples lines sorted as byte strings, each line once,
// as sorting the whole lines gives it. Labels and literals here are prefixes of one another
// (r1, r10, r1_p0; "a", "a"@en, "a b"), so that comparing term by term would go wrong were it
// not done as the lines compare.
TEST(TextGraph, OrderIsThatOfWholeLines) {
  std::vector<RdfTerm> subjects = {make_blank("r1"),        make_blank("r10"),
                                   make_blank("r1_p0"),     make_blank("r"),
                                   make_iri("http://ex/a"), make_iri("http://ex/a/b")};
  std::vector<RdfTerm> predicates = {make_iri("http://ex/p"), make_iri("http://ex/p2"),
                                     make_iri("http://ex/")};
  std::vector<RdfTerm> objects = flat_terms();
  for (const char* text : {"a", "a b", "a\"", "a!"}) objects.push_back(make_simple_literal(text));
  objects.push_back(make_lang_literal("a", "en"));
  objects.push_back(
      make_triple(make_blank("r1"), make_iri("http://ex/p"), make_simple_literal("a")));
  objects.push_back(make_triple(
      make_blank("r1"), make_iri("http://ex/p"),
      make_triple(make_iri("http://ex/a"), make_iri("http://ex/p"), make_lang_literal("x", "en"))));
  objects.push_back(make_blank("r10"));
  RdfGraph graph;
  std::vector<std::string> lines;
  // Every combination, each inserted twice in an order unlike the sorted one.
  for (int round = 0; round < 2; ++round) {
    for (size_t o = objects.size(); o-- > 0;) {
      for (const RdfTerm& p : predicates) {
        for (const RdfTerm& s : subjects) {
          graph.insert({s, p, objects[o]});
          if (round == 0) {
            lines.push_back(ntriples_text(s) + " " + ntriples_text(p) + " " +
                            ntriples_text(objects[o]));
          }
        }
      }
    }
  }
  std::sort(lines.begin(), lines.end());
  TextGraphBuilder builder;
  for (int round = 0; round < 2; ++round) {
    for (const RdfTriple& t : graph.triples()) builder.insert(t);
  }
  const TextGraph text = std::move(builder).finish();
  ASSERT_EQ(text.size(), lines.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const RdfTriple t = text.triple(i);
    EXPECT_EQ(
        ntriples_text(t.subject) + " " + ntriples_text(t.predicate) + " " + ntriples_text(t.object),
        lines[i])
        << i;
    EXPECT_TRUE(graph.contains(t)) << lines[i];
  }
  EXPECT_EQ(to_rdf_graph(text), graph);
  EXPECT_EQ(text_graph(graph).triples, text.triples);
}

TEST(TextGraph, PoolKeepsEachTextOnceAcrossShrinking) {
  TextPool pool;
  const std::string big(100'000, 'x');  // longer than a block of the pool
  const uint32_t a = pool.intern("a"), b = pool.intern(big), empty = pool.intern("");
  EXPECT_EQ(pool.intern("a"), a);
  pool.shrink();
  EXPECT_EQ(pool[b], big);
  EXPECT_EQ(pool[empty], "");
  EXPECT_EQ(pool.intern(big), b);
  EXPECT_EQ(pool.intern("a"), a);
  EXPECT_EQ(pool.intern("c"), 3u);
  EXPECT_EQ(pool.size(), 4u);
  TextPool moved = std::move(pool);
  EXPECT_EQ(moved.intern("c"), 3u);
  EXPECT_EQ(moved[a], "a");
}

// Texts added without a look-up take the next ids; interning afterwards finds every text, the
// added ones included, and adds only new ones.
TEST(TextGraph, PoolFindsTextsAddedWithoutLookUp) {
  TextPool pool;
  EXPECT_EQ(pool.intern("a"), 0u);
  EXPECT_EQ(pool.add_new("b"), 1u);
  EXPECT_EQ(pool.add_new("c"), 2u);
  EXPECT_EQ(pool.intern("b"), 1u);
  EXPECT_EQ(pool.intern("a"), 0u);
  EXPECT_EQ(pool.add_new("d"), 3u);
  EXPECT_EQ(pool.intern("d"), 3u);
  EXPECT_EQ(pool.intern("c"), 2u);
  EXPECT_EQ(pool.intern("e"), 4u);
  EXPECT_EQ(pool.size(), 5u);
}

}  // namespace
}  // namespace rdf
