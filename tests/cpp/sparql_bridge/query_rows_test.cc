// Running queries with pre-bound variables and reading their rows: the forms, the pre-binding
// refusals, engine-side bindings, the shapes graph as a named graph and terms by value.
#include "src/sparql/query_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "src/sparql/run_query.h"
#include "src/store/term_export.h"
#include "tests/cpp/sparql_bridge/bridge_fixture.h"

namespace shacl {
namespace {

constexpr std::string_view DATA =
    "e:a e:p e:b , e:c .\n"
    "e:b e:p e:c .\n"
    "_:x e:p e:a .\n";
// The one shapes triple uses e:S and e:q, and neither appears in DATA, so a match on either shows
// that the shapes graph answered.
constexpr std::string_view SHAPES = "e:S e:q e:a .\n";

struct Fixture {
  TwoGraphs g{DATA, SHAPES};

  // A query that query_of cannot parse comes back as an "unparsed" error, so the test fails on
  // that value instead of dereferencing null. The shapes graph is passed only when with_shapes is
  // set; nullptr keeps it out of the dataset.
  std::expected<std::vector<SolutionRow>, Error> rows(std::string_view text,
                                                      const std::vector<PreBinding>& bindings = {},
                                                      bool with_shapes = false) {
    std::shared_ptr<const SparqlQuery> q = query_of(text);
    if (!q) return std::unexpected(Error::sparql("unparsed"));
    return query_rows(*q, bindings, g.data, g.store, with_shapes ? &g.shapes : nullptr);
  }
  // The term the data calls _:x, in exported form.
  rdf::RdfTerm blank_x() const {
    // DATA has exactly one blank subject, so the first blank subject found in spo is _:x;
    // exporting it gives the same term the engine puts in rows.
    for (const Triple& t : g.data.spo) {
      if (term_record(g.store, t.subject).is_blank()) return export_term(g.store, t.subject);
    }
    ADD_FAILURE() << "no blank node";
    return {};
  }
};

// Turning success into "<rows>" lets EXPECT_EQ against an error text print something readable when
// a query unexpectedly runs.
std::string error_of(const std::expected<std::vector<SolutionRow>, Error>& r) {
  return r ? std::string("<rows>") : error_display(r.error());
}

TEST(QueryRows, AskAndSelectShapes) {
  Fixture f;
  auto yes = f.rows("ASK { <http://e/a> <http://e/p> <http://e/b> }");
  ASSERT_TRUE(yes) << error_of(yes);
  ASSERT_EQ(yes->size(), 1u);
  // A true ASK is one row with no bindings.
  EXPECT_TRUE(yes->front().empty());
  auto no = f.rows("ASK { <http://e/b> <http://e/p> <http://e/a> }");
  ASSERT_TRUE(no) << error_of(no);
  // A false ASK is zero rows, not a row holding false.
  EXPECT_TRUE(no->empty());
  auto none = f.rows("SELECT ?x WHERE { ?x <http://e/nothing> ?y }");
  ASSERT_TRUE(none) << error_of(none);
  EXPECT_TRUE(none->empty());
  auto unbound = f.rows("SELECT ?x WHERE { OPTIONAL { ?x <http://e/nothing> ?y } }");
  ASSERT_TRUE(unbound) << error_of(unbound);
  ASSERT_EQ(unbound->size(), 1u);
  // The OPTIONAL keeps the one empty solution, and unbound ?x is left out of the row instead of
  // being stored empty.
  EXPECT_TRUE(unbound->front().empty());
  // ORDER BY fixes the order, so row 0 is e:b and row 1 is e:c.
  auto two = f.rows("SELECT ?o WHERE { <http://e/a> <http://e/p> ?o } ORDER BY ?o");
  ASSERT_TRUE(two) << error_of(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ(*row_binding((*two)[0], "o"), rdf::make_iri("http://e/b"));
  EXPECT_EQ(*row_binding((*two)[1], "o"), rdf::make_iri("http://e/c"));
}

TEST(QueryRows, TripleFormsAreRefused) {
  Fixture f;
  // DESCRIBE is refused with the same message, which names CONSTRUCT.
  for (const char* text : {"CONSTRUCT { ?s ?p ?o } WHERE { ?s ?p ?o }", "DESCRIBE <http://e/a>"}) {
    EXPECT_EQ(error_of(f.rows(text)),
              "SPARQL error: CONSTRUCT is not valid for a SPARQL constraint")
        << text;
  }
}

TEST(QueryRows, PreBindingRefusalsNameTheConstruct) {
  Fixture f;
  std::vector<PreBinding> this_a = {{"this", rdf::make_iri("http://e/a")}};
  struct Case {
    const char* query;
    std::vector<PreBinding> bindings;
    const char* error;  // nullptr: runs
  };
  // VALUES is refused even with no pre-binding. BIND to ?this is refused only while ?this is
  // pre-bound, since the same query runs with no bindings. A subquery is refused when it reads
  // $this without projecting it, and accepted once it projects $this.
  const std::vector<Case> cases = {
      {"SELECT ?s WHERE { ?s ?p ?o VALUES ?s { <http://e/a> } }",
       {},
       "SPARQL error: VALUES cannot be combined with SHACL pre-binding"},
      {"SELECT ?s WHERE { ?s ?p ?o MINUS { ?s ?p <http://e/c> } }", this_a,
       "SPARQL error: MINUS cannot be combined with SHACL pre-binding"},
      {"SELECT ?o WHERE { ?s ?p ?o BIND(?s AS ?this) }", this_a,
       "SPARQL error: re-binding a pre-bound variable cannot be combined with SHACL pre-binding"},
      {"SELECT ?o WHERE { ?s ?p ?o BIND(?s AS ?this) }", {}, nullptr},
      {"SELECT ?o WHERE { ?s ?p ?o { SELECT ?o WHERE { $this ?p ?o } } }", this_a,
       "SPARQL error: a subquery that uses $this without returning it cannot be combined with "
       "SHACL pre-binding"},
      {"SELECT ?o WHERE { ?s ?p ?o { SELECT $this ?o WHERE { $this ?p ?o } } }", this_a, nullptr},
  };
  for (const Case& c : cases) {
    auto r = f.rows(c.query, c.bindings);
    if (c.error == nullptr) {
      EXPECT_TRUE(r.has_value()) << c.query << ": " << error_of(r);
    } else {
      EXPECT_EQ(error_of(r), c.error) << c.query;
    }
  }
}

// The triples of a CONSTRUCT or DESCRIBE query run with `bindings`, in the order the engine
// gives them.
std::vector<rdf::RdfTriple> triples_of(Fixture& f, std::string_view text,
                                       const std::vector<PreBinding>& bindings) {
  std::vector<rdf::RdfTriple> all;
  std::shared_ptr<const SparqlQuery> q = query_of(text);
  if (!q) return all;
  // The view is built from the data graph alone, so no shapes graph is visible to run_query here.
  SparqlDataset view(f.g.data, f.g.store);
  std::expected<QueryResult, Error> r = run_query(*q, bindings, view);
  EXPECT_TRUE(r.has_value()) << text << ": " << (r ? "" : error_display(r.error()));
  if (!r) return all;
  // CONSTRUCT and DESCRIBE results are expected to hold the Triples alternative of the result
  // variant.
  auto& triples = std::get<rdf::sparql::Triples>(r->value);
  rdf::RdfTriple t;
  // next fills t and reports whether a triple was produced. An error is recorded as a failure and
  // stops the loop, just as the end of the stream does.
  while (true) {
    auto more = triples.next(t);
    EXPECT_TRUE(more.has_value()) << text << ": " << (more ? "" : more.error());
    if (!more || !*more) break;
    all.push_back(t);
  }
  return all;
}

TEST(RunQuery, DescribeRunsAsWritten) {
  Fixture f;
  // The pre-binding of ?x to e:a does not replace the VALUES row, and the test requires run_query
  // to accept the pair. In DATA, e:b's only triple is e:b e:p e:c.
  std::vector<rdf::RdfTriple> all = triples_of(
      f, "DESCRIBE ?x WHERE { VALUES ?x { <http://e/b> } }", {{"x", rdf::make_iri("http://e/a")}});
  // e:b is described (its one triple), not the pre-bound e:a.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].subject, rdf::make_iri("http://e/b"));
}

TEST(RunQuery, ConstructTemplatesTakeWrittenValuesOnly) {
  Fixture f;
  const rdf::RdfTerm x = f.blank_x();
  const rdf::RdfTerm z = rdf::make_iri("http://e/z");
  const rdf::RdfTerm q = rdf::make_iri("http://e/q");
  const rdf::RdfTerm r = rdf::make_iri("http://e/r");
  const rdf::RdfTerm label = rdf::make_simple_literal("l");
  struct Case {
    const char* name;
    const char* query;
    std::vector<PreBinding> bindings;
    std::vector<rdf::RdfTriple> expected;
  };
  // Worked first case: the pattern matches e:b e:p e:c, so ?o is e:c. With this=z, pred=q and
  // value="l", the template yields z q "l" and z r e:c. A literal in predicate position is not
  // substituted, so that template triple has an unbound slot and is dropped. The blank x matches
  // DATA's _:x, giving x q e:a.
  const std::vector<Case> cases = {
      {"IRIs and literals are written into the template, an IRI also as predicate",
       "CONSTRUCT { $this $pred $value . $this <http://e/r> ?o } WHERE { <http://e/b> "
       "<http://e/p> ?o }",
       {{"this", z}, {"pred", q}, {"value", label}},
       {{z, q, label}, {z, r, rdf::make_iri("http://e/c")}}},
      {"a literal predicate stays an unbound variable",
       "CONSTRUCT { <http://e/z> $pred ?o } WHERE { <http://e/b> <http://e/p> ?o }",
       {{"pred", label}},
       {}},
      {"a blank node only in the template is bound by the engine",
       "CONSTRUCT { $this <http://e/q> ?o } WHERE { <http://e/b> <http://e/p> ?o }",
       {{"this", x}},
       {{x, q, rdf::make_iri("http://e/c")}}},
      {"an IRI only in the template is written in",
       "CONSTRUCT { $this <http://e/q> ?o } WHERE { <http://e/b> <http://e/p> ?o }",
       {{"this", z}},
       {{z, q, rdf::make_iri("http://e/c")}}},
      {"a variable only in the template and not pre-bound stays unbound",
       "CONSTRUCT { $other <http://e/q> ?o } WHERE { <http://e/b> <http://e/p> ?o }",
       {{"this", x}},
       {}},
      {"a blank node the pattern mentions is bound by the engine",
       "CONSTRUCT { $this <http://e/q> ?o } WHERE { $this <http://e/p> ?o }",
       {{"this", x}},
       {{x, q, rdf::make_iri("http://e/a")}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(triples_of(f, c.query, c.bindings), c.expected) << c.name;
  }
}

TEST(QueryRows, ConstantsLeaveTheRowsBlankNodesStay) {
  Fixture f;
  const char* text = "SELECT $this $currentShape ?o WHERE { $this <http://e/p> ?o }";
  std::vector<PreBinding> iri_focus = {
      {"this", rdf::make_iri("http://e/a")},
      {"currentShape", rdf::make_iri("http://e/S")},
      {"shapesGraph", rdf::make_iri(std::string(SHAPES_GRAPH_IRI))}};
  // With IRI pre-bindings, $this and $currentShape are left out of the rows, and each row holds
  // only ?o. e:a has two e:p values, so there are two rows.
  auto by_iri = f.rows(text, iri_focus, true);
  ASSERT_TRUE(by_iri) << error_of(by_iri);
  ASSERT_EQ(by_iri->size(), 2u);
  for (const SolutionRow& row : *by_iri) {
    EXPECT_EQ(row.size(), 1u);
    EXPECT_NE(row_binding(row, "o"), nullptr);
  }
  std::vector<PreBinding> blank_focus = {{"this", f.blank_x()},
                                         {"currentShape", rdf::make_iri("http://e/S")}};
  // A blank ?this is bound inside the engine, so it does appear in the row, while the IRI
  // ?currentShape still does not. _:x has one e:p value (e:a), so there is one row.
  auto by_blank = f.rows(text, blank_focus, true);
  ASSERT_TRUE(by_blank) << error_of(by_blank);
  ASSERT_EQ(by_blank->size(), 1u);
  ASSERT_NE(row_binding(by_blank->front(), "this"), nullptr);
  EXPECT_EQ(*row_binding(by_blank->front(), "this"), f.blank_x());
  EXPECT_EQ(*row_binding(by_blank->front(), "o"), rdf::make_iri("http://e/a"));
  EXPECT_EQ(row_binding(by_blank->front(), "currentShape"), nullptr);
  // A blank node whose variable the pattern does not mention widens nothing and binds nothing.
  auto unused = f.rows("SELECT ?o WHERE { <http://e/b> <http://e/p> ?o }", blank_focus);
  ASSERT_TRUE(unused) << error_of(unused);
  ASSERT_EQ(unused->size(), 1u);
  // The row holds only ?o; the unused blank binding adds no ?this.
  EXPECT_EQ(unused->front().size(), 1u);
}

TEST(QueryRows, FirstBindingOfANameApplies) {
  Fixture f;
  std::vector<PreBinding> twice = {{"this", rdf::make_iri("http://e/b")},
                                   {"this", rdf::make_iri("http://e/a")}};
  // If e:a applied, there would be two rows (e:b and e:c). The single row with e:c shows that the
  // first binding, e:b, won.
  auto r = f.rows("SELECT ?o WHERE { $this <http://e/p> ?o }", twice);
  ASSERT_TRUE(r) << error_of(r);
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ(*row_binding(r->front(), "o"), rdf::make_iri("http://e/c"));
}

TEST(QueryRows, ShapesGraphIsVisibleOnlyWhenExposedAndNotEmpty) {
  Fixture f;
  const char* graphs = "SELECT ?g ?s WHERE { GRAPH ?g { ?s ?p ?o } }";
  // With the shapes graph exposed, GRAPH ?g finds only the shapes graph, under SHAPES_GRAPH_IRI,
  // and its one triple.
  auto exposed = f.rows(graphs, {}, true);
  ASSERT_TRUE(exposed) << error_of(exposed);
  ASSERT_EQ(exposed->size(), 1u);
  EXPECT_EQ(*row_binding(exposed->front(), "g"), rdf::make_iri(std::string(SHAPES_GRAPH_IRI)));
  EXPECT_EQ(*row_binding(exposed->front(), "s"), rdf::make_iri("http://e/S"));
  // Without the shapes graph there are no named graphs, so nothing matches by variable or by the
  // literal name.
  auto hidden = f.rows(graphs);
  ASSERT_TRUE(hidden) << error_of(hidden);
  EXPECT_TRUE(hidden->empty());
  auto named = f.rows("SELECT ?s WHERE { GRAPH <urn:x-shacl:shapes-graph> { ?s ?p ?o } }");
  ASSERT_TRUE(named) << error_of(named);
  EXPECT_TRUE(named->empty());
  // Outside GRAPH only data triples match; inside only shapes triples.
  auto outside = f.rows("SELECT ?s WHERE { ?s <http://e/q> ?o }", {}, true);
  ASSERT_TRUE(outside) << error_of(outside);
  EXPECT_TRUE(outside->empty());

  // An exposed but empty shapes graph is not offered as a named graph, so GRAPH ?g still finds
  // nothing.
  TwoGraphs empty_shapes(DATA, "");
  std::shared_ptr<const SparqlQuery> q = query_of(graphs);
  auto none = query_rows(*q, {}, empty_shapes.data, empty_shapes.store, &empty_shapes.shapes);
  ASSERT_TRUE(none) << error_of(none);
  EXPECT_TRUE(none->empty());
}

TEST(QueryRows, ComputedTermsArriveByValueAndTheStoreStaysUnchanged) {
  Fixture f;
  uint32_t before = term_count(f.g.store);
  auto r = f.rows(
      "SELECT ?label ?fresh WHERE { <http://e/a> <http://e/p> ?o FILTER(?o = <http://e/b>) "
      "BIND(CONCAT(STR(?o), \"!\") AS ?label) BIND(BNODE() AS ?fresh) }");
  ASSERT_TRUE(r) << error_of(r);
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ(*row_binding(r->front(), "label"), rdf::make_simple_literal("http://e/b!"));
  const rdf::RdfTerm* fresh = row_binding(r->front(), "fresh");
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->is_blank());
  // The new blank node is not interned: find_term fails and term_count is unchanged.
  EXPECT_FALSE(find_term(f.g.store, *fresh).has_value());
  EXPECT_EQ(term_count(f.g.store), before);
}

}  // namespace
}  // namespace shacl
