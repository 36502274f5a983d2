// The parser and translator: algebra shapes (golden s-expressions), errors with
// positions, escapes, the nesting limit and deep copies.
#include "lib/sparql/syntax/parser.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/sparql/algebra/printer.h"

namespace rdf::sparql {
namespace {

// One golden case: a label for messages, the query text, and the exact `to_sexpr` text its algebra
// must print as.
struct Golden {
  const char* what;
  const char* query;
  const char* algebra;
};

// The golden shapes follow a few conventions. Modifiers wrap from the inside out as order,
// project, distinct or reduced, then slice. Slice prints offset before limit, so LIMIT 5 OFFSET 2
// gives `(slice 2 5 …)`, and an absent limit prints `_`. Names starting with a dot (`?.p0`,
// `?.a0`, `_:.b0`) are made by the translator for path steps, aggregates and blank nodes.
const Golden GOLDEN[] = {
    {"top chain: slice, distinct, project, order",
     "SELECT DISTINCT ?x WHERE { ?x <http://e/p> ?y } ORDER BY DESC(?y) ?x LIMIT 5 OFFSET 2",
     "(slice 2 5 (distinct (project (?x) (order ((desc ?y) ?x) (bgp (triple ?x <http://e/p> "
     "?y))))))"},
    {"top chain: reduced and offset alone",
     "SELECT REDUCED ?x WHERE { ?x <http://e/p> ?y } OFFSET 3",
     "(slice 3 _ (reduced (project (?x) (bgp (triple ?x <http://e/p> ?y)))))"},
    {"SELECT * in order of first appearance",
     "SELECT * WHERE { ?b <http://e/p> ?a OPTIONAL { ?a <http://e/q> ?c } BIND(1 AS ?d) }",
     "(project (?b ?a ?c ?d) (extend (?d \"1\"^^xsd:integer) (leftjoin (bgp (triple ?b "
     "<http://e/p> ?a)) (bgp (triple ?a <http://e/q> ?c)))))"},
    {"OPTIONAL's own filter becomes the LeftJoin expression",
     "SELECT * { ?s <http://e/p> ?o OPTIONAL { ?o <http://e/q> ?x FILTER(?x > ?s) } }",
     "(project (?s ?o ?x) (leftjoin (bgp (triple ?s <http://e/p> ?o)) (bgp (triple ?o <http://e/q> "
     "?x)) (> ?x ?s)))"},
    {"filter of a nested group stays inside OPTIONAL",
     "SELECT * { ?s <http://e/p> ?o OPTIONAL { { ?o <http://e/q> ?x FILTER(?x > ?s) } } }",
     "(project (?s ?o ?x) (leftjoin (bgp (triple ?s <http://e/p> ?o)) (filter (> ?x ?s) (bgp "
     "(triple ?o <http://e/q> ?x)))))"},
    {"filter applies to its whole group",
     "SELECT * { FILTER(?o > 1) ?s <http://e/p> ?o { ?s <http://e/q> ?z FILTER(?z) } }",
     "(project (?s ?o ?z) (filter (> ?o \"1\"^^xsd:integer) (join (bgp (triple ?s <http://e/p> "
     "?o)) (filter ?z (bgp (triple ?s <http://e/q> ?z))))))"},
    {"join with empty groups simplifies away", "SELECT * { {} ?s <http://e/p> ?o {} }",
     "(project (?s ?o) (bgp (triple ?s <http://e/p> ?o)))"},
    {"a single nested group is its content", "SELECT * { { ?s <http://e/p> ?o } }",
     "(project (?s ?o) (bgp (triple ?s <http://e/p> ?o)))"},
    {"path <iri>", "SELECT ?s ?o { ?s <http://e/a> ?o }",
     "(project (?s ?o) (bgp (triple ?s <http://e/a> ?o)))"},
    {"path ^<iri>", "SELECT ?s ?o { ?s ^<http://e/a> ?o }",
     "(project (?s ?o) (bgp (triple ?o <http://e/a> ?s)))"},
    {"path (<a>/<b>)", "SELECT ?s ?o { ?s (<http://e/a>/<http://e/b>) ?o }",
     "(project (?s ?o) (bgp (triple ?s <http://e/a> ?.p0) (triple ?.p0 <http://e/b> ?o)))"},
    {"path (<a>|^<b>)", "SELECT ?s ?o { ?s (<http://e/a>|^<http://e/b>) ?o }",
     "(project (?s ?o) (path ?s (alt <http://e/a> (reverse <http://e/b>)) ?o))"},
    {"path ((<a>/<b>))*", "SELECT ?s ?o { ?s ((<http://e/a>/<http://e/b>))* ?o }",
     "(project (?s ?o) (path ?s (path* (seq <http://e/a> <http://e/b>)) ?o))"},
    {"path ^(<a>)+", "SELECT ?s ?o { ?s ^(<http://e/a>)+ ?o }",
     "(project (?s ?o) (path ?s (reverse (path+ <http://e/a>)) ?o))"},
    {"path (<a>)?", "SELECT ?s ?o { ?s (<http://e/a>)? ?o }",
     "(project (?s ?o) (path ?s (path? <http://e/a>) ?o))"},
    {"^^<p> is a double inverse", "SELECT ?s ?o { ?s ^^<http://e/a> ?o }",
     "(project (?s ?o) (path ?s (reverse (reverse <http://e/a>)) ?o))"},
    {"negated property set with inverse members",
     "SELECT ?s ?o { ?s !(<http://e/a>|^<http://e/b>|a) ?o }",
     "(project (?s ?o) (path ?s (alt (notoneof <http://e/a> "
     "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>) (reverse (notoneof <http://e/b>))) ?o))"},
    {"aggregates as Group with Extend, HAVING as Filter",
     "SELECT ?g (COUNT(DISTINCT ?x) AS ?n) (SUM(?v) * 2 AS ?t) WHERE { ?x <http://e/g> ?g ; "
     "<http://e/v> ?v } GROUP BY ?g HAVING (COUNT(*) > 1) ORDER BY ?n",
     "(project (?g ?n ?t) (order (?n) (extend (?t (* ?.a1 \"2\"^^xsd:integer)) (extend (?n ?.a0) "
     "(filter (> ?.a2 \"1\"^^xsd:integer) (group (?g) ((?.a0 (count distinct ?x)) (?.a1 (sum ?v)) "
     "(?.a2 (count *))) (bgp (triple ?x <http://e/g> ?g) (triple ?x <http://e/v> ?v))))))))"},
    {"implicit grouping", "SELECT (MAX(?v) AS ?m) { ?x <http://e/v> ?v }",
     "(project (?m) (extend (?m ?.a0) (group () ((?.a0 (max ?v))) (bgp (triple ?x <http://e/v> "
     "?v)))))"},
    {"sub-select and trailing VALUES",
     "SELECT ?x { ?x <http://e/p> ?y { SELECT ?y { ?y <http://e/q> ?z } LIMIT 1 } } VALUES ?x { "
     "<http://e/a> UNDEF }",
     "(project (?x) (join (join (bgp (triple ?x <http://e/p> ?y)) (slice 0 1 (project (?y) (bgp "
     "(triple ?y <http://e/q> ?z))))) (values (?x) (<http://e/a>) (undef))))"},
    {"NOT EXISTS and MINUS",
     "ASK { ?x <http://e/p> ?y FILTER NOT EXISTS { ?y <http://e/q> ?x } MINUS { ?x <http://e/r> ?y "
     "} }",
     "(ask (filter (notexists (bgp (triple ?y <http://e/q> ?x))) (minus (bgp (triple ?x "
     "<http://e/p> ?y)) (bgp (triple ?x <http://e/r> ?y)))))"},
    {"CONSTRUCT WHERE", "CONSTRUCT WHERE { ?s <http://e/p> ?o }",
     "(construct ((triple ?s <http://e/p> ?o)) (bgp (triple ?s <http://e/p> ?o)))"},
    {"DESCRIBE with dataset, GRAPH and SERVICE",
     "DESCRIBE ?x <http://e/b> FROM <http://e/g> FROM NAMED <http://e/h> WHERE { GRAPH ?g { ?x "
     "<http://e/p> ?o } SERVICE SILENT <http://e/s> { ?x ?p ?y } }",
     "(dataset (<http://e/g>) (<http://e/h>) (describe (?x <http://e/b>) (join (graph ?g (bgp "
     "(triple ?x <http://e/p> ?o))) (service silent <http://e/s> (bgp (triple ?x ?p ?y))))))"},
    {"lower-case keywords, $x, a, escaped quote",
     "select $x where { $x a ?c filter regex(str(?c), \"A\\\"b\", \"i\") }",
     "(project (?x) (filter (regex (str ?c) \"A\\\"b\" \"i\") (bgp (triple ?x "
     "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type> ?c))))"},
    {"a prefix declared twice: the later wins",
     "PREFIX e: <http://e/one/> PREFIX e: <http://e/two/> SELECT * { ?s e:p ?o }",
     "(project (?s ?o) (bgp (triple ?s <http://e/two/p> ?o)))"},
    {"directional literal and triple term",
     "SELECT * { ?s <http://e/p> \"x\"@en--rtl, <<( ?s <http://e/q> 1 )>> }",
     "(project (?s) (bgp (triple ?s <http://e/p> \"x\"@en--rtl) (triple ?s <http://e/p> <<( ?s "
     "<http://e/q> \"1\"^^xsd:integer )>>)))"},
    {"reifier with annotation",
     "SELECT * { ?s <http://e/p> ?o ~ <http://e/r> {| <http://e/src> ?w |} }",
     "(project (?s ?o ?w) (bgp (triple ?s <http://e/p> ?o) (triple <http://e/r> "
     "<http://www.w3.org/1999/02/22-rdf-syntax-ns#reifies> <<( ?s <http://e/p> ?o )>>) (triple "
     "<http://e/r> <http://e/src> ?w)))"},
    {"collection with a blank-node property list",
     "SELECT * { ?s <http://e/p> ( 1 [ <http://e/q> 2 ] ) }",
     "(project (?s) (bgp (triple _:.b0 <http://e/q> \"2\"^^xsd:integer) (triple _:.b1 "
     "<http://www.w3.org/1999/02/22-rdf-syntax-ns#first> \"1\"^^xsd:integer) (triple _:.b1 "
     "<http://www.w3.org/1999/02/22-rdf-syntax-ns#rest> _:.b2) (triple _:.b2 "
     "<http://www.w3.org/1999/02/22-rdf-syntax-ns#first> _:.b0) (triple _:.b2 "
     "<http://www.w3.org/1999/02/22-rdf-syntax-ns#rest> "
     "<http://www.w3.org/1999/02/22-rdf-syntax-ns#nil>) (triple ?s <http://e/p> _:.b1)))"},
    {"arithmetic with signed numbers, IN and NOT IN",
     "SELECT (?a - 1 + -2 * 3 AS ?r) (IF(?a IN (1, 2), STRLEN(?b), ?a NOT IN ()) AS ?t) { }",
     "(project (?r ?t) (extend (?t (if (in ?a \"1\"^^xsd:integer \"2\"^^xsd:integer) (strlen ?b) "
     "(notin ?a))) (extend (?r (+ (- ?a \"1\"^^xsd:integer) (* \"-2\"^^xsd:integer "
     "\"3\"^^xsd:integer))) (bgp))))"},
};

// Each query must parse and print exactly as given. The first one that fails to parse stops the
// test.
TEST(ParserTest, AlgebraShapes) {
  for (const Golden& g : GOLDEN) {
    std::expected<Query, rdf::Error> q = parse_query(g.query);
    ASSERT_TRUE(q) << g.what << ": " << q.error().message();
    EXPECT_EQ(to_sexpr(*q), g.algebra) << g.what;
  }
}

// A query the parser must reject, with a substring its error message must contain.
struct Refused {
  const char* query;
  const char* error;  // expected text of the error
};

const Refused REFUSED[] = {
    {"SELECT * { ?s <p> ?o }", "line 1, column 15: relative IRI <p> without a BASE"},
    {"SELECT * {\n  ?s ex:p ?o }", "line 2, column 6: undeclared prefix 'ex:'"},
    {"SELECT * { ?s <http://e/p> \"abc }", "line 1, column 28: unterminated string"},
    {"SELECT * { ?s <http://e/p> \"a\\qb\" }", "invalid escape '\\q' in a string"},
    {"SELECT * { ?s <http://e/p> \"\\uD800\" }", "escape of a surrogate code point"},
    {"SELECT * { ?s <http://e/p> \"x\"@en--up }", "invalid base direction 'up'"},
    {"SELECT ?x { ?s <http://e/p> ?o } GROUP BY ?s", "?x is selected but is neither a group key"},
    {"SELECT * { ?s <http://e/p> ?o } GROUP BY ?s", "SELECT * cannot be used with GROUP BY"},
    {"SELECT (1 AS ?o) { ?s <http://e/p> ?o }", "?o is assigned by AS but already in scope"},
    {"SELECT * { ?s <http://e/p> ?o BIND(1 AS ?o) }", "BIND assigns ?o, which is already in scope"},
    {"SELECT * { ?s <http://e/p> ?o FILTER(COUNT(?o) > 1) }", "aggregate COUNT is only allowed"},
    {"SELECT (COUNT(SUM(?o)) AS ?c) { ?s <http://e/p> ?o }", "an aggregate cannot contain another"},
    {"SELECT * { VALUES (?a ?b) { (1) } }", "a row of VALUES has 1 values for 2 variables"},
    {"SELECT * { ?s <http://e/p> ?o } LIMIT -1", "expected an unsigned integer"},
    {"SELECT * { _:a <http://e/p> ?o OPTIONAL { _:a <http://e/q> ?z } }",
     "blank node _:a is used in two basic graph patterns"},
    {"SELECT * { ?s <http://e/p>* ?o ~ <http://e/r> }", "a reifier or an annotation needs"},
    {"SELECT * { ?s <http://e/p> ?o } }", "unexpected '}' after the query"},
    {"SELECT * { ?s <http://e/p> ?o FILTER(STRLEN(?o, 1)) }", "STRLEN takes 1 argument, not 2"},
    {"SELECT * { ?s <http://e/p> ?o FILTER(nofunction(?o)) }", "unknown function or keyword"},
    {"SELECT * { ?s <http://e/p> ?o FILTER(?o ) }\n# comment\n X",
     "line 3, column 2: unexpected 'X'"},
};

// Only a substring is matched, so the rest of each message may change freely.
TEST(ParserTest, ErrorsNameThePlace) {
  for (const Refused& r : REFUSED) {
    std::expected<Query, rdf::Error> q = parse_query(r.query);
    ASSERT_FALSE(q) << r.query;
    EXPECT_NE(q.error().message().find(r.error), std::string::npos)
        << r.query << " gave " << q.error().message();
  }
}

// The place is also given apart from the detail (the byte offset too), for callers that point
// into a text of their own; a translation error (found after parsing) has it as well.
TEST(ParserTest, ErrorsGiveThePlaceApart) {
  // The error's line, column, byte offset and the message without its position.
  struct Case {
    std::string query;
    uint64_t line, column;
    size_t offset;
    std::string detail;
  };
  const Case cases[] = {
      {"SELECT * { ?s <http://e/p> ?o }\n  é X", 2, 3, 34, "unexpected character"},
      {"SELECT * {\n ?s <http://e/p> ?o BIND(1 AS ?o) }", 2, 31, 41,
       "BIND assigns ?o, which is already in scope"},
  };
  // Each field is checked separately from the full message.
  for (const Case& c : cases) {
    std::expected<Query, rdf::Error> q = parse_query(c.query);
    ASSERT_FALSE(q) << c.query;
    EXPECT_EQ(q.error().line, c.line) << q.error().message();
    EXPECT_EQ(q.error().column, c.column) << q.error().message();
    EXPECT_EQ(q.error().offset, c.offset) << q.error().message();
    EXPECT_EQ(q.error().detail, c.detail);
  }
}

TEST(ParserTest, EscapesAreDecodedPerToken) {
  std::expected<Query, rdf::Error> q = parse_query(
      "SELECT * { <http://e/\\u0041> <http://e/p> \"a\\\"b\\u00e9\", 'x\\'y', "
      "\"\"\"q\"\"\\\"\"\"\" }");
  ASSERT_TRUE(q) << q.error().message();
  EXPECT_EQ(to_sexpr(*q),
            "(project () (bgp (triple <http://e/A> <http://e/p> \"a\\\"b\xc3\xa9\") "
            "(triple <http://e/A> <http://e/p> \"x'y\") "
            "(triple <http://e/A> <http://e/p> \"q\\\"\\\"\\\"\")))");
}

// Every way of nesting is limited to 256 levels, whether expressions, groups, paths, blank-node
// lists, collections, triple terms, negation or inverse paths.
TEST(ParserTest, NestingIsLimited) {
  auto nested = [](int depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
    std::string s;
    // For example, `nested(2, "(", "1", ")")` is `"((1))"`.
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
  };
  // Paths as deep as the shapes compiler renders them parse.
  std::string path = nested(64, "(", "<http://e/p>", ")*");
  // 64 levels is well under the 256-level limit, so this must parse.
  EXPECT_TRUE(parse_query("SELECT * { ?s " + path + " ?o }"));
  // Each query nests 5000 levels of one construct.
  const std::string deep[] = {
      "SELECT * { ?s <http://e/p> ?o FILTER(" + nested(5000, "(", "1", ")") + ") }",
      "SELECT * " + nested(5000, "{ ", "", "} "),
      "SELECT * { ?s " + nested(5000, "(", "<http://e/p>", ")") + " ?o }",
      "SELECT * { ?s <http://e/p> " + nested(5000, "[ <http://e/p> ", "1", " ]") + " }",
      "SELECT * { ?s <http://e/p> " + nested(5000, "( ", "1", " )") + " }",
      "SELECT * { ?s <http://e/p> " + nested(5000, "<<( <http://e/s> <http://e/p> ", "1", " )>>") +
          " }",
      "SELECT * { ?s <http://e/p> ?o FILTER(" + nested(5000, "!", "true", "") + ") }",
      "SELECT * { ?s " + std::string(5000, '^') + "<http://e/p> ?o }",
  };
  for (const std::string& q : deep) {
    std::expected<Query, rdf::Error> r = parse_query(q);
    ASSERT_FALSE(r);
    // Each of these must fail with the nesting message, not crash.
    EXPECT_NE(r.error().message().find("nested more than 256 levels"), std::string::npos)
        << r.error().message();
  }
  // Long chains of operators and of group elements count as nesting too.
  std::string sum = "1";
  // A flat chain of 5000 `+`, UNIONs or FILTERs must be rejected too; only the failure is checked,
  // not its message.
  for (int i = 0; i < 5000; ++i) sum += " + 1";
  EXPECT_FALSE(parse_query("SELECT (" + sum + " AS ?x) {}"));
  std::string unions = "{}";
  for (int i = 0; i < 5000; ++i) unions += " UNION {}";
  EXPECT_FALSE(parse_query("SELECT * { " + unions + " }"));
  std::string filters;
  for (int i = 0; i < 5000; ++i) filters += " FILTER(true)";
  EXPECT_FALSE(parse_query("SELECT * {" + filters + " }"));
}

// Changing nodes reached through the copy's pointers must leave the original untouched; a shallow
// copy would change both.
TEST(ParserTest, CopiesAreDeep) {
  std::expected<Query, rdf::Error> q =
      parse_query("SELECT ?x { ?x <http://e/p> ?y OPTIONAL { ?y <http://e/q> ?z FILTER(?z) } }");
  ASSERT_TRUE(q) << q.error().message();
  Query copy = *q;
  EXPECT_EQ(copy, *q);
  // `std::get` throws if the parsed shape is not project over leftjoin, which would fail the test.
  Project& project = std::get<Project>(copy.pattern.node);
  LeftJoin& lj = std::get<LeftJoin>(project.inner->node);
  std::get<Bgp>(lj.left->node).triples[0].subject = TermPattern{make_iri("http://e/a")};
  lj.expr = Expr{make_iri("http://e/b")};
  EXPECT_NE(copy, *q);
  // The original still prints as parsed after the copy was changed.
  EXPECT_EQ(to_sexpr(*q),
            "(project (?x) (leftjoin (bgp (triple ?x <http://e/p> ?y)) "
            "(bgp (triple ?y <http://e/q> ?z)) ?z))");
}

}  // namespace
}  // namespace rdf::sparql
