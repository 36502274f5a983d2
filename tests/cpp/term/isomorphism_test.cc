// Isomorphism of graphs and datasets by value.
#include "lib/term/isomorphism.h"

#include <gtest/gtest.h>

namespace rdf {
namespace {

// Builds a triple whose predicate is the IRI `p` as given. Short relative IRIs such as "p" are
// enough here, since only equality of terms matters.
RdfTriple t(RdfTerm s, const char* p, RdfTerm o) {
  return {std::move(s), make_iri(p), std::move(o)};
}

TEST(Isomorphism, BlankNodesRenamed) {
  // Two blank-node cycles of length 3 versus one of length 6 cannot be told
  // apart by local colours alone; the search has to decide.
  auto cycle = [](std::vector<std::string> labels, std::vector<size_t> next) {
    // Each node i gets exactly one edge, to node next[i], so every node has one outgoing and one
    // incoming edge whatever the cycle structure.
    std::vector<RdfTriple> out;
    for (size_t i = 0; i < labels.size(); ++i)
      out.push_back(t(make_blank(labels[i]), "p", make_blank(labels[next[i]])));
    return out;
  };
  // With next = {1, 2, 0, 4, 5, 3}: a→b→c→a and d→e→f→d, two triangles.
  auto two_triangles = cycle({"a", "b", "c", "d", "e", "f"}, {1, 2, 0, 4, 5, 3});
  auto renamed = cycle({"x", "y", "z", "u", "v", "w"}, {1, 2, 0, 4, 5, 3});
  // With next = {1, 2, 3, 4, 5, 0}: a→b→c→d→e→f→a, a single 6-cycle with the same degrees as
  // two_triangles.
  auto hexagon = cycle({"a", "b", "c", "d", "e", "f"}, {1, 2, 3, 4, 5, 0});
  EXPECT_TRUE(isomorphic(two_triangles, renamed));
  EXPECT_FALSE(isomorphic(two_triangles, hexagon));

  // Blank nodes inside triple terms, literals compared exactly, duplicates ignored.
  std::vector<RdfTriple> a = {
      t(make_blank("r"), "reifies",
        make_triple(make_blank("s"), make_iri("p"), make_lang_literal("x", "en"))),
      t(make_blank("s"), "q", make_simple_literal("1"))};
  // Same graph as `a` with S and R for s and r, the triples in another order and the ex:q triple
  // twice. Only the duplicate's first copy counts, so `b` maps onto `a`.
  std::vector<RdfTriple> b = {
      t(make_blank("S"), "q", make_simple_literal("1")),
      t(make_blank("R"), "reifies",
        make_triple(make_blank("S"), make_iri("p"), make_lang_literal("x", "en"))),
      t(make_blank("S"), "q", make_simple_literal("1"))};
  // Differs from `a` only in the language tag "EN" inside the triple term. Tags are compared as
  // written, so no mapping can make it equal.
  std::vector<RdfTriple> c = {
      t(make_blank("r"), "reifies",
        make_triple(make_blank("s"), make_iri("p"), make_lang_literal("x", "EN"))),
      t(make_blank("s"), "q", make_simple_literal("1"))};
  EXPECT_TRUE(isomorphic(a, b));
  EXPECT_FALSE(isomorphic(a, c));
}

TEST(Isomorphism, DatasetsCompareGraphNames) {
  // Graph names take part in the blank-node mapping: here g must map to h just as s maps to t.
  std::vector<RdfQuad> a = {{make_blank("s"), make_iri("p"), make_iri("o"), make_blank("g")}};
  std::vector<RdfQuad> b = {{make_blank("t"), make_iri("p"), make_iri("o"), make_blank("h")}};
  // A named graph (blank g) against the default graph (nullopt): no renaming turns one into the
  // other.
  std::vector<RdfQuad> c = {{make_blank("t"), make_iri("p"), make_iri("o"), std::nullopt}};
  // `d` uses one blank node as both subject and graph name, while `a` uses two distinct ones. A
  // one-to-one mapping cannot join them.
  std::vector<RdfQuad> d = {{make_blank("t"), make_iri("p"), make_iri("o"), make_blank("t")}};
  EXPECT_TRUE(isomorphic(a, b));
  EXPECT_FALSE(isomorphic(a, c));
  EXPECT_FALSE(isomorphic(a, d));
}

}  // namespace
}  // namespace rdf
