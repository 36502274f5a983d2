// Where pre-bound values take effect: predicates, aggregates, GROUP BY keys and CONSTRUCT
// templates, each with an IRI (written into the query) beside a blank node (bound by the
// engine) or a literal, which must agree wherever SPARQL would have them agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/sparql/query_rows.h"
#include "src/sparql/run_query.h"
#include "src/store/term_export.h"
#include "tests/cpp/sparql_bridge/bridge_fixture.h"
#include "tests/cpp/validate/validate_fixture.h"

namespace shacl {
namespace {

// e:a and the blank node _:x have the same two e:p values.
constexpr std::string_view DATA =
    "e:a e:p e:b , e:c .\n"
    "_:x e:p e:b , e:c .\n";

struct Fixture {
  TwoGraphs g{DATA, ""};

  rdf::RdfTerm blank_x() const {
    for (const Triple& t : g.data.spo) {
      if (term_record(g.store, t.subject).is_blank()) return export_term(g.store, t.subject);
    }
    ADD_FAILURE() << "no blank node";
    return {};
  }

  // The rows of `text` with `name` pre-bound to `value`, each as "var=term ..." in projection
  // order, leaving out `name` itself (a blank node widens the projection by it); an error as
  // its text.
  std::vector<std::string> rows(std::string_view text, std::string_view name,
                                const rdf::RdfTerm& value) {
    std::shared_ptr<const SparqlQuery> q = query_of(text);
    if (!q) return {"<unparsed>"};
    const std::vector<PreBinding> bindings = {{name, value}};
    std::vector<std::string> variables;
    auto r = query_rows(*q, bindings, g.data, g.store, nullptr, &variables);
    if (!r) return {error_display(r.error())};
    std::vector<std::string> out;
    for (const SolutionRow& row : *r) {
      std::string line;
      for (const std::string& v : variables) {
        if (v == name) continue;
        if (const rdf::RdfTerm* t = row_binding(row, v)) {
          rdf::str_append(line, line.empty() ? "" : " ", v, "=", rdf::ntriples_text(*t));
        }
      }
      out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

const rdf::RdfTerm P = rdf::make_iri("http://e/p");

TEST(PreBoundPredicate, OnlyAnIriMatchesTriples) {
  Fixture f;
  struct Case {
    const char* name;
    rdf::RdfTerm value;
    size_t rows;
  };
  const std::vector<Case> cases = {
      {"IRI", P, 4},
      {"IRI that no triple has as predicate", rdf::make_iri("http://e/b"), 0},
      {"simple literal with the IRI's text", rdf::make_simple_literal("http://e/p"), 0},
      {"typed literal", rdf::make_typed_literal("1", "http://www.w3.org/2001/XMLSchema#integer"),
       0},
      {"blank node", f.blank_x(), 0},
      {"triple term", rdf::make_triple(rdf::make_iri("http://e/a"), P, rdf::make_iri("http://e/b")),
       0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.rows("SELECT ?s ?o WHERE { ?s $pred ?o }", "pred", c.value).size(), c.rows)
        << c.name;
    // Inside OPTIONAL the pattern that cannot match leaves its variables unbound.
    std::vector<std::string> optional =
        f.rows("SELECT ?o WHERE { OPTIONAL { <http://e/a> $pred ?o } }", "pred", c.value);
    EXPECT_EQ(optional.size(), c.rows == 0 ? 1u : 2u) << c.name;
  }
}

TEST(PreBoundAggregates, IriAndBlankFocusNodesCountAlike) {
  Fixture f;
  struct Case {
    const char* query;
    std::vector<std::string> iri_rows;  // with $this = e:a; the blank node's rows name _:x
  };
  const std::vector<Case> cases = {
      {"SELECT (COUNT($this) AS ?c) WHERE { $this <http://e/p> ?x }",
       {"c=\"2\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
      {"SELECT (COUNT(DISTINCT $this) AS ?c) WHERE { $this <http://e/p> ?x }",
       {"c=\"1\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
      {"SELECT (SAMPLE($this) AS ?f) WHERE { $this <http://e/p> ?x }", {"f=FOCUS"}},
      {"SELECT ?k (COUNT(?x) AS ?c) WHERE { $this <http://e/p> ?x } GROUP BY (BOUND($this) AS ?k)",
       {"k=\"true\"^^<http://www.w3.org/2001/XMLSchema#boolean> "
        "c=\"2\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
      {"SELECT (COUNT(?x) AS ?c) WHERE { $this <http://e/p> ?x } GROUP BY $this HAVING "
       "(COUNT($this) = 2)",
       {"c=\"2\"^^<http://www.w3.org/2001/XMLSchema#integer>"}},
  };
  const rdf::RdfTerm iri = rdf::make_iri("http://e/a");
  const rdf::RdfTerm blank = f.blank_x();
  for (const Case& c : cases) {
    auto with_focus = [&](const rdf::RdfTerm& focus) {
      std::vector<std::string> lines = c.iri_rows;
      for (std::string& line : lines) {
        if (size_t at = line.find("FOCUS"); at != std::string::npos) {
          line.replace(at, 5, rdf::ntriples_text(focus));
        }
      }
      return lines;
    };
    EXPECT_EQ(f.rows(c.query, "this", iri), with_focus(iri)) << c.query;
    EXPECT_EQ(f.rows(c.query, "this", blank), with_focus(blank)) << c.query;
  }
}

TEST(PreBoundTemplate, BlankFocusNodesReachTheTemplate) {
  Fixture f;
  const rdf::RdfTerm made = rdf::make_iri("http://e/made");
  const rdf::RdfTerm yes =
      rdf::make_typed_literal("true", "http://www.w3.org/2001/XMLSchema#boolean");
  const rdf::RdfTerm iri = rdf::make_iri("http://e/a");
  const rdf::RdfTerm blank = f.blank_x();
  for (const rdf::RdfTerm& focus : {iri, blank}) {
    std::shared_ptr<const SparqlQuery> q =
        query_of("CONSTRUCT { $this <http://e/made> true } WHERE { }");
    ASSERT_NE(q, nullptr);
    SparqlDataset view(f.g.data, f.g.store);
    const std::vector<PreBinding> bindings = {{"this", focus}};
    auto r = run_query(*q, bindings, view);
    ASSERT_TRUE(r.has_value()) << error_display(r.error());
    auto& triples = std::get<rdf::sparql::Triples>(r->value);
    std::vector<rdf::RdfTriple> all;
    rdf::RdfTriple t;
    while (true) {
      auto more = triples.next(t);
      ASSERT_TRUE(more.has_value()) << more.error();
      if (!*more) break;
      all.push_back(t);
    }
    EXPECT_EQ(all, (std::vector<rdf::RdfTriple>{{focus, made, yes}})) << rdf::ntriples_text(focus);
  }
}

// A custom component whose ASK validator requires a value for the property given as its
// parameter: a literal parameter can never be satisfied, as an IRI the data lacks cannot.
TEST(PreBoundPredicate, ValidatorWithALiteralPropertyFails) {
  struct Case {
    const char* property;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"ex:age", {}},
      {"ex:height", {"HasProperty ex:ann ex:ann"}},
      {"\"http://example.org/age\"", {"HasProperty ex:ann ex:ann"}},
  };
  for (const Case& c : cases) {
    auto report = testing::validate(
        rdf::str_cat("ex:HasProperty a sh:ConstraintComponent ;\n"
                     "  sh:parameter [ sh:path ex:property ] ;\n"
                     "  sh:validator [ sh:ask \"ASK { $this $property ?any }\" ] .\n"
                     "ex:S a sh:NodeShape ; sh:targetNode ex:ann ; ex:property ",
                     c.property, " .\n"),
        "ex:ann ex:age 17 .\n");
    ASSERT_TRUE(report) << error_display(report.error());
    EXPECT_EQ(testing::summaries(*report), c.expected) << c.property;
  }
}

}  // namespace
}  // namespace shacl
