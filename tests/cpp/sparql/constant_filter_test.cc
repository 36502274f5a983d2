// Filters that no solution of their group can change (constants, variables the group never
// binds) are decided once per evaluation of the group: a false one reads no data.
#include <gtest/gtest.h>

#include "lib/sparql/engine.h"
#include "lib/sparql/memory_dataset.h"
#include "lib/sparql/syntax/parser.h"

namespace rdf::sparql {
namespace {

// Counts the index lookups the engine makes.
class CountingDataset : public MemoryDataset {
 public:
  void quads_for_pattern(std::optional<TermId> s, std::optional<TermId> p, std::optional<TermId> o,
                         GraphSelector g, std::vector<Quad>& out) override {
    ++lookups;
    MemoryDataset::quads_for_pattern(s, p, o, g, out);
  }
  size_t lookups = 0;
};

// A chain of 30 nodes over :p, :q, :r and :s: every path pattern below matches hundreds of
// pairs, so that their cross product is far too large to enumerate.
CountingDataset& chain() {
  static CountingDataset* data = [] {
    auto* d = new CountingDataset();
    for (int i = 0; i < 30; ++i) {
      RdfTerm a = make_iri("http://e/n" + std::to_string(i));
      RdfTerm b = make_iri("http://e/n" + std::to_string(i + 1));
      for (const char* p : {"p", "q", "r", "s"})
        d->add(a, make_iri(std::string("http://e/") + p), b);
    }
    d->build();
    return d;
  }();
  return *data;
}

struct Outcome {
  size_t rows = 0;
  size_t lookups = 0;
};

Outcome run(const std::string& text, bool optimize, const InitialBindings& initial = {}) {
  CountingDataset& data = chain();
  std::expected<Query, std::string> q = parse_query("PREFIX : <http://e/>\n" + text);
  EXPECT_TRUE(q) << q.error();
  data.lookups = 0;
  auto result = evaluate_query(*q, data, initial, {.optimize = optimize});
  EXPECT_TRUE(result) << result.error();
  Outcome r;
  std::vector<std::optional<RdfTerm>> row;
  auto& rows = std::get<Solutions>(result->value);
  while (true) {
    auto more = rows.next(row);
    EXPECT_TRUE(more) << more.error();
    if (!more || !*more) break;
    ++r.rows;
  }
  r.lookups = data.lookups;
  return r;
}

constexpr const char* PATHS = "?a :p+ ?b . ?c :q* ?d . ?e (:r|^:s)* ?f . ";

TEST(ConstantFilterTest, NeverTrueFilterReadsNothing) {
  const char* filters[] = {
      "FILTER(false)",
      "FILTER(1 = 2)",
      "FILTER(?x != ?x)",  // ?x is never bound: an error
      "FILTER(?x)",
      "FILTER(BOUND(?x))",
      "FILTER(\"a\" > \"b\")",
      "FILTER(STRLEN(\"abc\") < 0 && ?a = ?b)",
      "FILTER(?b = ?d) FILTER(1 + \"x\")",  // an error in one filter of the group
      // An error for every solution: a variable the group never binds is unbound.
      "FILTER(?x = ?d)",
      "FILTER(STR(?x) < STR(?b) || ?d = ?x)",
      "FILTER(?x IN (?a, ?b))",
      "FILTER(!(?a = ?x))",
  };
  for (const char* filter : filters) {
    for (bool optimize : {true, false}) {
      std::string query = std::string("SELECT * { ") + PATHS + filter + " }";
      Outcome r = run(query, optimize);
      EXPECT_EQ(r.rows, 0u) << query;
      EXPECT_EQ(r.lookups, 0u) << query << (optimize ? " (optimised)" : " (plain)");
    }
  }
  // Forms that can turn the error of an unbound variable into true keep their solutions.
  const char* keep[] = {
      "FILTER(COALESCE(?x, ?a) = ?a)", "FILTER(?x = ?a || ?a = ?a)",
      "FILTER(?a IN (?x, ?a))",        "FILTER(IF(BOUND(?x), ?x, ?a) = ?a)",
      "FILTER(!(?x = ?a && false))",   "FILTER(!BOUND(?x) && ?a = ?a)",
  };
  for (const char* filter : keep) {
    for (bool optimize : {true, false}) {
      EXPECT_EQ(run(std::string("SELECT * { ?a :p ?b ") + filter + " }", optimize).rows, 30u)
          << filter;
    }
  }
  // Inside OPTIONAL and UNION only the group of the filter yields nothing.
  for (bool optimize : {true, false}) {
    Outcome r =
        run("SELECT * { ?a :p ?b OPTIONAL { ?b :q+ ?c . ?d :r* ?e FILTER(false) } }", optimize);
    EXPECT_EQ(r.rows, 30u);
    r = run("SELECT * { { ?a :p ?b } UNION { ?b :q+ ?c . ?d :r* ?e FILTER(1 = 0) } }", optimize);
    EXPECT_EQ(r.rows, 30u);
    r = run("SELECT * { ?a :p ?b OPTIONAL { ?b :q+ ?c . ?d :r* ?e FILTER(?c = ?x) } }", optimize);
    EXPECT_EQ(r.rows, 30u);
    EXPECT_LT(r.lookups, 100u);
  }
}

// Filters that depend only on values from outside the group are tested once per evaluation
// of the group, with those values.
TEST(ConstantFilterTest, FiltersOnOuterValues) {
  struct Case {
    const char* query;
    size_t rows;
  };
  const Case cases[] = {
      {"SELECT * { ?a :p ?b FILTER(true) }", 30},
      {"SELECT * { ?a :p ?b FILTER(?z = 1) }", 0},
      {"SELECT * { ?a :p ?b FILTER(?this = :n3) }", 30},
      {"SELECT * { ?a :p ?b FILTER(?this = :n4) }", 0},
      {"SELECT * { ?a :p :n3 FILTER EXISTS { ?x :q ?y FILTER(?a = :n2) } }", 1},
      {"SELECT * { ?a :p :n3 FILTER NOT EXISTS { ?x :q ?y FILTER(?a = :n2) } }", 0},
      {"SELECT * { ?a :p ?b { SELECT ?c { ?c :q :n1 FILTER(?a = :n0) } } }", 0},
      {"SELECT * { ?a :p :n1 MINUS { ?a :q ?b FILTER(?b != ?b) } }", 1},
  };
  InitialBindings initial = {{"this", make_iri("http://e/n3")}};
  for (const Case& c : cases) {
    for (bool optimize : {true, false}) {
      EXPECT_EQ(run(c.query, optimize, initial).rows, c.rows) << c.query;
    }
  }
  // A true filter on the input is not tested again for each solution; a false one stops the
  // group before it reads anything.
  Outcome one = run("SELECT * { ?a :p ?b . ?b :q ?c FILTER(?this = :n3) }", true, initial);
  Outcome none = run("SELECT * { ?a :p ?b . ?b :q ?c FILTER(?this = :n4) }", true, initial);
  EXPECT_EQ(one.rows, 29u);
  EXPECT_GT(one.lookups, 0u);
  EXPECT_EQ(none.lookups, 0u);
}

}  // namespace
}  // namespace rdf::sparql
