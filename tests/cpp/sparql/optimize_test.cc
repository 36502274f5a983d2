// The algebra rewrites: merged basic graph patterns and filters moved down to
// the side of a join that binds their variables, and nothing else.
#include "lib/sparql/plan/optimize.h"

#include <gtest/gtest.h>

#include "lib/sparql/algebra/printer.h"
#include "lib/sparql/syntax/parser.h"

namespace rdf::sparql {
namespace {

struct Case {
  const char* query;
  const char* optimized;
};

TEST(OptimizeTest, Rewrites) {
  const Case cases[] = {
      // Joined basic graph patterns become one.
      {"SELECT * { ?s <http://e/p> ?o { ?o <http://e/q> ?z } }",
       "(project (?s ?o ?z) (bgp (triple ?s <http://e/p> ?o) (triple ?o <http://e/q> ?z)))"},
      // Each conjunct goes to the side that binds all its variables.
      {"SELECT * { { ?s <http://e/p> ?o } UNION { ?s <http://e/r> ?o } "
       "{ ?z <http://e/q> ?w } FILTER(?o > 1 && ?w < 2 && ?o < ?w) }",
       "(project (?s ?o ?z ?w) (filter (< ?o ?w) (join (filter (> ?o \"1\"^^xsd:integer) "
       "(union (bgp (triple ?s <http://e/p> ?o)) (bgp (triple ?s <http://e/r> ?o)))) "
       "(filter (< ?w \"2\"^^xsd:integer) (bgp (triple ?z <http://e/q> ?w))))))"},
      // Into the required side of OPTIONAL only.
      {"SELECT * { ?s <http://e/p> ?o OPTIONAL { ?o <http://e/q> ?z } FILTER(?o > 1 && "
       "!BOUND(?z)) }",
       "(project (?s ?o ?z) (filter (! (bound ?z)) (leftjoin (filter (> ?o \"1\"^^xsd:integer) "
       "(bgp (triple ?s <http://e/p> ?o))) (bgp (triple ?o <http://e/q> ?z)))))"},
      // EXISTS sees the whole solution: it stays where it is.
      {"SELECT * { ?s <http://e/p> ?o { ?o <http://e/q> ?z } UNION { ?o <http://e/r> ?z } "
       "FILTER EXISTS { ?s <http://e/t> ?o } }",
       "(project (?s ?o ?z) (filter (exists (bgp (triple ?s <http://e/t> ?o))) "
       "(join (bgp (triple ?s <http://e/p> ?o)) (union (bgp (triple ?o <http://e/q> ?z)) "
       "(bgp (triple ?o <http://e/r> ?z))))))"},
      // A variable bound only sometimes keeps its filter above the join.
      {"SELECT * { { ?s <http://e/p> ?o OPTIONAL { ?s <http://e/q> ?z } } "
       "{ ?s <http://e/r> ?w } FILTER(BOUND(?z)) }",
       "(project (?s ?o ?z ?w) (filter (bound ?z) (join (leftjoin (bgp (triple ?s <http://e/p> "
       "?o)) "
       "(bgp (triple ?s <http://e/q> ?z))) (bgp (triple ?s <http://e/r> ?w)))))"},
  };
  for (const Case& c : cases) {
    std::expected<Query, rdf::Error> q = parse_query(c.query);
    ASSERT_TRUE(q) << q.error().message();
    EXPECT_TRUE(can_optimize(q->pattern)) << c.query;
    EXPECT_EQ(to_sexpr(optimize(q->pattern)), c.optimized) << c.query;
  }
  // Nothing to do: the same pattern.
  std::expected<Query, rdf::Error> q = parse_query("SELECT * { ?s <http://e/p> ?o FILTER(?o) }");
  EXPECT_FALSE(can_optimize(q->pattern));
  EXPECT_EQ(optimize(q->pattern), q->pattern);
}

}  // namespace
}  // namespace rdf::sparql
