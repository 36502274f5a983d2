// The pre-binding check and the widening of SELECT projections.
#include "src/sparql/prebinding.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/sparql/algebra/printer.h"
#include "tests/cpp/sparql_bridge/query_fixture.h"

namespace shacl {
namespace {

namespace sp = rdf::sparql;

// refused is the construct name check_prebinding must return, such as "MINUS", or one of the two
// phrases below.
struct Case {
  const char* query;
  std::vector<std::string_view> names;
  const char* refused;  // nullptr: accepted
};

// These phrases are compared exactly against the check's return value.
constexpr const char* SUBQUERY = "a subquery that uses $this without returning it";
constexpr const char* REBIND = "re-binding a pre-bound variable";

TEST(PreBindingCheck, RefusesTheConstructsThatCannotBeCombined) {
  // MINUS, VALUES and SERVICE are refused even with no pre-bound names. BIND into a variable is
  // refused only when that variable is pre-bound. A sub-select that uses $this is refused unless
  // it projects it. Everything inside FILTER EXISTS and FILTER NOT EXISTS is accepted here,
  // whether VALUES, BIND to ?this, MINUS or a sub-select. A lone sub-select at the top is
  // accepted.
  const std::vector<Case> cases = {
      {"SELECT * WHERE { ?s ?p ?o MINUS { ?s a ?c } }", {}, "MINUS"},
      {"SELECT * WHERE { ?s ?p ?o VALUES ?s { <http://e/a> } }", {}, "VALUES"},
      {"SELECT ?s WHERE { ?s ?p ?o } VALUES ?s { <http://e/a> }", {}, "VALUES"},
      {"ASK { SERVICE <http://e/s> { ?s ?p ?o } }", {"this"}, "SERVICE"},
      {"CONSTRUCT { ?s ?p ?o } WHERE { GRAPH ?g { VALUES ?s { 1 } } }", {}, "VALUES"},
      {"ASK { ?s ?p ?o OPTIONAL { ?s ?q ?r MINUS { ?r ?q ?s } } }", {}, "MINUS"},
      {"ASK { { ?s ?p ?o } UNION { SERVICE <http://e/s> { ?s ?p ?o } } }", {}, "SERVICE"},
      {"SELECT ?s WHERE { ?s ?p ?o BIND(1 AS ?this) }", {"this"}, REBIND},
      {"SELECT ?s WHERE { ?s ?p ?o BIND(1 AS ?this) }", {"value"}, nullptr},
      {"SELECT ?s WHERE { ?s ?p ?o BIND(1 AS ?size) }", {"this", "size"}, REBIND},
      {"SELECT ?s WHERE { ?s ?p ?o BIND(1 AS ?this) }", {}, nullptr},
      {"SELECT ?x WHERE { ?x ?p ?o { SELECT ?o WHERE { $this ?q ?o } } }", {"this"}, SUBQUERY},
      {"SELECT ?x WHERE { ?x ?p ?o { SELECT ?o $this WHERE { $this ?q ?o } } }", {"this"}, nullptr},
      {"SELECT ?x WHERE { ?x ?p ?o { SELECT ?o WHERE { $this ?q ?o } } }", {"value"}, nullptr},
      {"SELECT ?x WHERE { ?x ?p ?o { SELECT ?o WHERE { $value ?q ?o } } }",
       {"this", "value"},
       nullptr},
      {"SELECT ?x WHERE { ?x ?p ?o FILTER(?o = $this) } ORDER BY ?x LIMIT 3", {"this"}, nullptr},
      {"SELECT DISTINCT ?x WHERE { ?x ?p $this } LIMIT 3", {"this"}, nullptr},
      {"ASK { { SELECT ?o WHERE { $this ?q ?o } } }", {"this"}, nullptr},
      {"CONSTRUCT { ?o ?q ?o } WHERE { { SELECT ?o ?q WHERE { $this ?q ?o } } }",
       {"this"},
       nullptr},
      {"SELECT ?x WHERE { ?x ?p ?o FILTER NOT EXISTS { ?x ?q ?r MINUS { ?r ?q ?x } } }",
       {},
       nullptr},
      {"SELECT ?x WHERE { ?x ?p ?o FILTER EXISTS { VALUES ?x { 1 } BIND(2 AS ?this) } }",
       {"this"},
       nullptr},
      {"SELECT ?x WHERE { ?x ?p ?o FILTER EXISTS { { SELECT ?y WHERE { $this ?p ?y } } } }",
       {"this"},
       nullptr},
      {"SELECT ?x (COUNT(?o) AS ?n) WHERE { ?x ?p ?o } GROUP BY ?x", {"this"}, nullptr},
      {"SELECT (COUNT(?o) AS ?this) WHERE { ?x ?p ?o }", {"this"}, REBIND},
      // An aggregate or a group key is a use of $this like any other.
      {"SELECT ?x WHERE { ?x ?p ?o { SELECT (COUNT($this) AS ?n) WHERE { ?s ?p ?o } } }",
       {"this"},
       SUBQUERY},
      {"SELECT ?x WHERE { ?x ?p ?o { SELECT (COUNT(?s) AS ?n) WHERE { ?s ?p ?o } GROUP BY $this } "
       "}",
       {"this"},
       SUBQUERY},
  };
  for (const Case& c : cases) {
    sp::Query q = parse_algebra(c.query);
    // true is the at_top flag, which lets a lone top-level sub-select through.
    std::optional<std::string_view> found = check_prebinding(q.pattern, c.names, true);
    if (c.refused == nullptr) {
      EXPECT_FALSE(found.has_value()) << c.query << " refused: " << found.value_or("");
    } else {
      // value_or("<accepted>") makes a wrongly accepted query show as "<accepted>" in the failure
      // message.
      EXPECT_EQ(found.value_or("<accepted>"), c.refused) << c.query;
    }
  }
}

TEST(PreBindingCheck, BlocksThatNameNoPreBoundVariableMayStayWhenAsked) {
  // In WhenMentioned mode a MINUS or VALUES block stays if it never names a pre-bound variable. A
  // mention anywhere in the block refuses it: a triple, a FILTER, a GRAPH name or a VALUES header.
  // SERVICE and nested MINUS inside the block are still refused.
  const std::vector<Case> cases = {
      {"CONSTRUCT { $this ?p ?t } WHERE { $this ?p ?t MINUS { ?t a ?c } }", {"this"}, nullptr},
      {"CONSTRUCT { $this ?p ?t } WHERE { $this ?p ?t VALUES ?t { 1 2 } }", {"this"}, nullptr},
      {"CONSTRUCT { ?s ?p ?t } WHERE { ?s ?p ?t MINUS { ?t a $this } }", {"this"}, "MINUS"},
      {"CONSTRUCT { ?s ?p ?t } WHERE { ?s ?p ?t MINUS { ?t a ?c FILTER(?c != $this) } }",
       {"this"},
       "MINUS"},
      {"CONSTRUCT { ?s ?p ?t } WHERE { ?s ?p ?t MINUS { GRAPH $value { ?t a ?c } } }",
       {"this", "value"},
       "MINUS"},
      {"CONSTRUCT { ?s ?p ?t } WHERE { ?s ?p ?t VALUES (?t $this) { (1 2) } }", {"this"}, "VALUES"},
      // What else the block holds is checked as anywhere else.
      {"CONSTRUCT { ?s ?p ?t } WHERE { ?s ?p ?t MINUS { SERVICE <http://e/s> { ?t a ?c } } }",
       {"this"},
       "SERVICE"},
      {"CONSTRUCT { ?s ?p ?t } WHERE { ?s ?p ?t MINUS { ?t a ?c MINUS { ?c a $this } } }",
       {"this"},
       "MINUS"},
  };
  for (const Case& c : cases) {
    sp::Query q = parse_algebra(c.query);
    std::optional<std::string_view> found =
        check_prebinding(q.pattern, c.names, true, MinusValuesCheck::WhenMentioned);
    EXPECT_EQ(found.value_or("<accepted>"), c.refused ? c.refused : "<accepted>") << c.query;
    // The default check refuses every one of them.
    EXPECT_TRUE(check_prebinding(q.pattern, c.names, true).has_value()) << c.query;
  }
}

TEST(PreBindingCheck, SubSelectBelowTheTopIsTestedEvenWhenAlone) {
  // With at_top false, a lone sub-select is a subquery like any other.
  sp::Query q = parse_algebra("ASK { { SELECT ?o WHERE { $this ?q ?o } } }");
  std::vector<std::string_view> names = {"this"};
  // Compare the same query, which the first test accepts with at_top true.
  EXPECT_EQ(check_prebinding(q.pattern, names, false).value_or(""), SUBQUERY);
}

// expected is the full query the widened projection must match once parsed.
struct Widening {
  const char* query;
  std::vector<std::string_view> names;
  const char* expected;
};

TEST(ExtendProjection, AppendsMissingNamesToTheQuerysOwnProjection) {
  // Names already projected, such as ?x or ?this, are not added again. Missing names are appended
  // in the order given, so "this", "x", "v" yields ?x ?this ?v. DISTINCT, REDUCED, ORDER BY, LIMIT
  // and OFFSET survive.
  const std::vector<Widening> cases = {
      {"SELECT ?x WHERE { ?x ?p ?this }", {"this"}, "SELECT ?x ?this WHERE { ?x ?p ?this }"},
      {"SELECT DISTINCT ?x WHERE { ?x ?p ?o } ORDER BY ?o LIMIT 2 OFFSET 1",
       {"this", "x", "v"},
       "SELECT DISTINCT ?x ?this ?v WHERE { ?x ?p ?o } ORDER BY ?o LIMIT 2 OFFSET 1"},
      {"SELECT REDUCED ?x WHERE { ?x ?p ?o }", {}, "SELECT REDUCED ?x WHERE { ?x ?p ?o }"},
      {"SELECT ?this WHERE { ?this ?p ?o }", {"this"}, "SELECT ?this WHERE { ?this ?p ?o }"},
      // The sub-select's projection is not the query's own.
      {"SELECT ?x WHERE { { SELECT ?x WHERE { ?x ?p ?o } } }",
       {"this"},
       "SELECT ?x ?this WHERE { { SELECT ?x WHERE { ?x ?p ?o } } }"},
  };
  for (const Widening& c : cases) {
    sp::Query q = parse_algebra(c.query);
    // The two are compared as s-expressions of the algebra, so spelling differences in the query
    // text do not matter.
    EXPECT_EQ(sp::to_sexpr(extend_projection(q.pattern, c.names)),
              sp::to_sexpr(parse_algebra(c.expected).pattern))
        << c.query;
  }
  sp::Query ask = parse_algebra("ASK { ?x ?p ?o }");
  std::vector<std::string_view> names = {"this"};
  // An ASK query has no projection, so its pattern comes back equal to the input.
  EXPECT_EQ(extend_projection(ask.pattern, names), ask.pattern);
}

TEST(ProjectsThis, LooksForTheNameThisOnly) {
  // Only a variable named exactly "this" counts; an empty projection gives false.
  EXPECT_TRUE(projects_this(std::vector<sp::Variable>{{"x"}, {"this"}}));
  EXPECT_FALSE(projects_this(std::vector<sp::Variable>{{"x"}, {"value"}}));
  EXPECT_FALSE(projects_this(std::vector<sp::Variable>{}));
}

}  // namespace
}  // namespace shacl
