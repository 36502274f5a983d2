// The dataset view: ids of the store and query-local ids, quad lookups and graph selectors.
#include "src/sparql/dataset_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "src/sparql/bindings.h"
#include "src/store/term_export.h"
#include "tests/cpp/sparql_bridge/bridge_fixture.h"

namespace shacl {
namespace {

namespace sp = rdf::sparql;

// Each line of DATA adds triples to the data graph. The first line alone gives three with subject
// e:a: (a p b), (a p c) and (a q b). The lookup test below depends on those three. Together the
// lines hold IRIs, a language-tagged literal, a blank node and a triple term, so the round trip
// covers each kind of term.
constexpr std::string_view DATA =
    "e:a e:p e:b , e:c ; e:q e:b .\n"
    "e:b e:p e:c .\n"
    "_:x e:p \"chat\"@fr .\n"
    "e:r e:q <<( e:a e:p e:b )>> .\n";
// The shapes graph holds a single triple with subject e:S. This lets the tests check whether the
// shapes graph is seen or hidden.
constexpr std::string_view SHAPES = "e:S e:p e:a .\n";

// Wraps quads_for_pattern for the tests. A nullopt position is a wildcard, and the graph selector
// defaults to the default graph unless a caller names one.
std::vector<sp::Quad> lookup(SparqlDataset& view, std::optional<TermId> s, std::optional<TermId> p,
                             std::optional<TermId> o,
                             sp::GraphSelector g = sp::GraphSelector::default_graph()) {
  std::vector<sp::Quad> out;
  view.quads_for_pattern(s, p, o, g, out);
  return out;
}

TEST(DatasetView, StoreIdsRoundTripThroughTheirExportedForm) {
  TwoGraphs g(DATA, SHAPES);
  SparqlDataset view(g.data, g.store);
  // Every term of the data graph: IRIs, a literal, a blank node, a triple term.
  for (const Triple& t : g.data.spo) {
    for (TermId id : {t.subject, t.predicate, t.object}) {
      // Decoding a store id and encoding the term again must return the same id, for blank nodes
      // and triple terms too, so no store term gets a local id.
      EXPECT_EQ(view.encode_term(view.decode_term(id)), id) << id;
    }
  }
  // Local ids start right after the store's last id, so the two ranges never overlap.
  EXPECT_EQ(view.first_local_id(), term_count(g.store));
}

TEST(DatasetView, TermsTheStoreLacksGetLocalIdsInOrder) {
  TwoGraphs g(DATA, SHAPES);
  // Taken before the view exists, so the checks below show that building the view adds nothing to
  // the store.
  const TermId base = term_count(g.store);
  SparqlDataset view(g.data, g.store);
  EXPECT_EQ(view.encode_term(rdf::make_iri("http://e/new")), base);
  // The second call gets the same local id: local terms are deduplicated.
  EXPECT_EQ(view.encode_term(rdf::make_iri("http://e/new")), base);
  // A new distinct term takes the next id, so local ids follow the order of first encoding: base,
  // base + 1, base + 2.
  EXPECT_EQ(view.encode_term(rdf::make_simple_literal("new")), base + 1);
  EXPECT_EQ(view.encode_term(rdf::make_blank("0_b999")), base + 2);  // not a node of the store
  EXPECT_EQ(view.decode_term(base + 1), rdf::make_simple_literal("new"));
  // Adding a term that already has a local id returns that id and makes no second entry.
  EXPECT_EQ(view.add_local_term(rdf::make_iri("http://e/new")), base);
  EXPECT_EQ(term_count(g.store), base);  // the store is never changed
  // Local ids name terms that no graph holds.
  EXPECT_TRUE(lookup(view, base, std::nullopt, std::nullopt, sp::GraphSelector::any()).empty());
  EXPECT_TRUE(lookup(view, std::nullopt, std::nullopt, base).empty());
}

TEST(DatasetView, LookupsByGivenPositionsComeOutInIndexOrder) {
  TwoGraphs g(DATA, SHAPES);
  SparqlDataset view(g.data, g.store);
  TermId a = g.iri("http://e/a"), b = g.iri("http://e/b"), c = g.iri("http://e/c");
  TermId p = g.iri("http://e/p"), q = g.iri("http://e/q");
  // Strips the graph from each quad after checking that it came from the default graph, leaving
  // bare triples to compare.
  auto spo = [](const std::vector<sp::Quad>& quads) {
    std::vector<Triple> out;
    for (const sp::Quad& x : quads) {
      EXPECT_EQ(x.graph, sp::NO_TERM_ID);
      out.push_back({x.subject, x.predicate, x.object});
    }
    return out;
  };
  using V = std::vector<Triple>;
  EXPECT_EQ(spo(lookup(view, a, p, b)), (V{{a, p, b}}));
  EXPECT_EQ(spo(lookup(view, a, p, a)), V{});
  // Rows are ordered by the free positions: with a and p given, (a p b) comes before (a p c).
  EXPECT_EQ(spo(lookup(view, a, p, std::nullopt)), (V{{a, p, b}, {a, p, c}}));
  EXPECT_EQ(spo(lookup(view, a, std::nullopt, b)), (V{{a, p, b}, {a, q, b}}));
  EXPECT_EQ(spo(lookup(view, a, std::nullopt, std::nullopt)), (V{{a, p, b}, {a, p, c}, {a, q, b}}));
  // With p and c given, rows run by subject: a before b.
  EXPECT_EQ(spo(lookup(view, std::nullopt, p, c)), (V{{a, p, c}, {b, p, c}}));
  // With only b given as object, both rows have subject a and are ordered by predicate: p before
  // q.
  EXPECT_EQ(spo(lookup(view, std::nullopt, std::nullopt, b)), (V{{a, p, b}, {a, q, b}}));
  // Predicate alone: in subject-predicate-object order.
  V by_p;
  // The expected rows are built by filtering spo in its own order, so the lookup must return them
  // in subject-predicate-object order.
  for (const Triple& t : g.data.spo) {
    if (t.predicate == p) by_p.push_back(t);
  }
  EXPECT_EQ(spo(lookup(view, std::nullopt, p, std::nullopt)), by_p);
  // With nothing given, the lookup returns exactly the data graph's spo list.
  EXPECT_EQ(spo(lookup(view, std::nullopt, std::nullopt, std::nullopt)), g.data.spo);
  // A subject beyond the data's largest subject has no rows.
  TermId last = term_count(g.store) - 1;
  EXPECT_TRUE(lookup(view, last, p, c).empty());
}

TEST(DatasetView, ShapesGraphIsTheOneNamedGraphWhenExposed) {
  TwoGraphs g(DATA, SHAPES);
  TermId s = g.iri("http://e/S");
  SparqlDataset hidden(g.data, g.store);
  // Without expose_shapes_graph there is no shapes graph name, and even an any-graph lookup cannot
  // reach the shapes triples.
  EXPECT_FALSE(hidden.shapes_graph_name().has_value());
  EXPECT_EQ(lookup(hidden, s, std::nullopt, std::nullopt, sp::GraphSelector::any()).size(), 0u);

  SparqlDataset view(g.data, g.store);
  // The shapes graph is only visible after this call on the view.
  view.expose_shapes_graph(g.shapes);
  // The store lacks the IRI: it is the first local term.
  ASSERT_EQ(view.shapes_graph_name(), term_count(g.store));
  TermId name = *view.shapes_graph_name();
  EXPECT_EQ(view.decode_term(name), rdf::make_iri(std::string(SHAPES_GRAPH_IRI)));
  // Exposing the shapes graph does not merge it into the default graph.
  EXPECT_EQ(lookup(view, s, std::nullopt, std::nullopt), std::vector<sp::Quad>{});
  std::vector<sp::Quad> in_shapes =
      lookup(view, s, std::nullopt, std::nullopt, sp::GraphSelector::named(name));
  ASSERT_EQ(in_shapes.size(), 1u);
  EXPECT_EQ(in_shapes[0].graph, name);
  // A named selector finds the shapes triples only under the shapes graph's own name.
  EXPECT_TRUE(lookup(view, s, std::nullopt, std::nullopt, sp::GraphSelector::named(s)).empty());
  // Any graph: the data graph's quads first, then the shapes graph's.
  TermId p = g.iri("http://e/p");
  std::vector<sp::Quad> any = lookup(view, std::nullopt, p, std::nullopt, sp::GraphSelector::any());
  ASSERT_FALSE(any.empty());
  EXPECT_EQ(any.back().graph, name);
  EXPECT_EQ(any.front().graph, sp::NO_TERM_ID);
}

TEST(DatasetView, ShapesGraphNameIsTheStoresIdWhenInterned) {
  // The shapes text names SHAPES_GRAPH_IRI as an object, so the store interns it and the view
  // needs no local id for it.
  TwoGraphs g(DATA, rdf::str_cat("e:S e:p <", SHAPES_GRAPH_IRI, "> .\n"));
  SparqlDataset view(g.data, g.store);
  view.expose_shapes_graph(g.shapes);
  EXPECT_EQ(view.shapes_graph_name(), g.iri(SHAPES_GRAPH_IRI));
}

}  // namespace
}  // namespace shacl
