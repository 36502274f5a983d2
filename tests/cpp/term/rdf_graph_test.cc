// RdfGraph: set semantics, insertion order, copies and moves.
#include "lib/term/rdf_graph.h"

#include <gtest/gtest.h>

namespace rdf {
namespace {

// Subject and predicate are IRIs built from the given texts; only the object varies in form.
RdfTriple triple(const char* s, const char* p, RdfTerm o) {
  return {make_iri(s), make_iri(p), std::move(o)};
}

// insert returns true only when the triple was not already in the graph. Rejected duplicates leave
// the order untouched.
TEST(RdfGraph, KeepsInsertionOrderAndDropsDuplicates) {
  RdfGraph g;
  // A triple term is used as an object here, and an equal one is built anew below to check value
  // equality.
  auto tt =
      make_triple(make_blank("b"), make_iri("p"), make_dir_literal("x", "ar", Direction::Rtl));
  EXPECT_TRUE(g.insert(triple("s2", "p", make_simple_literal("a"))));
  EXPECT_TRUE(g.insert(triple("s1", "p", tt)));
  EXPECT_TRUE(g.insert(triple("s1", "p", make_lang_literal("a", "en"))));
  // Equal by value, including a triple term built separately.
  EXPECT_FALSE(g.insert(triple("s2", "p", make_simple_literal("a"))));
  // A triple term built separately but equal by value counts as a duplicate.
  EXPECT_FALSE(g.insert(triple(
      "s1", "p",
      make_triple(make_blank("b"), make_iri("p"), make_dir_literal("x", "ar", Direction::Rtl)))));
  // Only the direction differs from the triple term's literal (Ltr versus Rtl), and it is not a
  // triple term, so this is new.
  EXPECT_TRUE(g.insert(triple("s1", "p", make_dir_literal("x", "ar", Direction::Ltr))));
  // Four triples: the three first inserts plus the Ltr literal. The two duplicates were refused.
  ASSERT_EQ(g.size(), 4u);
  // ex:s2, inserted first, stays at index 0 after its duplicate was refused.
  EXPECT_EQ(g.triples()[0].subject, make_iri("s2"));
  EXPECT_EQ(g.triples()[1].object, tt);
  EXPECT_TRUE(g.contains(triple("s1", "p", make_lang_literal("a", "en"))));
  // Language tags are compared as written, so "EN" does not find "en".
  EXPECT_FALSE(g.contains(triple("s1", "p", make_lang_literal("a", "EN"))));
}

TEST(RdfGraph, CopiesAndMovesStayIndexed) {
  RdfGraph g;
  // 100 triples, enough for the copy and the moved-to graph to need a working look-up of their own
  // for duplicates.
  for (int i = 0; i < 100; ++i) g.insert(triple("s", "p", make_simple_literal(std::to_string(i))));
  RdfGraph copy = g;
  RdfGraph moved = std::move(g);
  EXPECT_EQ(copy, moved);
  // "42" was among the 100, so both the copy and the moved-to graph refuse it.
  EXPECT_FALSE(copy.insert(triple("s", "p", make_simple_literal("42"))));
  EXPECT_FALSE(moved.insert(triple("s", "p", make_simple_literal("42"))));
  // "100" is new, and only `moved` gets it, so the two graphs now differ.
  EXPECT_TRUE(moved.insert(triple("s", "p", make_simple_literal("100"))));
  EXPECT_FALSE(copy == moved);
  RdfGraph assigned;
  // Copy assignment into an existing graph must also bring the look-up along; contains below
  // checks the triple added last.
  assigned = moved;
  EXPECT_EQ(assigned, moved);
  EXPECT_TRUE(assigned.contains(triple("s", "p", make_simple_literal("100"))));
}

}  // namespace
}  // namespace rdf
