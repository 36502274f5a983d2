// Substitution of pre-bound values: each case rewrites a parsed query and compares it with
// the query written with the constants in place.
#include "src/sparql/substitute.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "lib/sparql/algebra/printer.h"
#include "tests/cpp/sparql_bridge/query_fixture.h"

namespace shacl {
namespace {

namespace sp = rdf::sparql;

std::string rewritten(std::string_view text, const std::vector<PreBinding>& bindings) {
  sp::Query q = parse_algebra(text);
  // The lambda holds `bindings` by reference, so it is only valid for the length of this call;
  // each variable name the rewrite asks about is answered by lookup_binding over that list.
  sp::Pattern p = substitute_pattern(
      q.pattern, [&](std::string_view name) { return lookup_binding(bindings, name); });
  // Printing to an s-expression turns any difference between the two patterns into readable text
  // in the failure message.
  return sp::to_sexpr(p);
}

const rdf::RdfTerm A = rdf::make_iri("http://e/a");
const rdf::RdfTerm P = rdf::make_iri("http://e/p");
const rdf::RdfTerm LIT = rdf::make_lang_literal("chat", "fr");
const rdf::RdfTerm BLANK = rdf::make_blank("0_b3");

// One rewrite case: `query` is rewritten with `bindings` and must print the same as `expected`
// once `expected` is parsed too.
struct Case {
  const char* name;
  const char* query;
  std::vector<PreBinding> bindings;
  const char* expected;  // the same query with the values written in
};

// The cases pin down where a bound value is written: IRIs and literals replace the variable in
// triple patterns, filters, paths, EXISTS, OPTIONAL, sub-selects and BIND or GROUP BY expressions,
// and a projected variable that got a value drops out of the projection; graph names, ORDER BY
// keys, BIND targets, VALUES and triple-term patterns keep the variable, as does every place here
// where the value is a blank node, though BOUND of a blank-bound variable still folds to true.
TEST(Substitute, WritesConstantsWhereTheRulesAllow) {
  const std::vector<Case> cases = {
      {"filter",
       "SELECT ?x WHERE { ?x ?p ?y FILTER(?x = $this) }",
       {{"this", A}},
       "SELECT ?x WHERE { ?x ?p ?y FILTER(?x = <http://e/a>) }"},
      {"bound becomes true",
       "SELECT ?x WHERE { ?x ?p ?y FILTER(BOUND($this)) }",
       {{"this", A}},
       "SELECT ?x WHERE { ?x ?p ?y FILTER(\"true\"^^<http://www.w3.org/2001/XMLSchema#boolean>) }"},
      {"bound of a blank node is true too",
       "ASK { ?x ?p ?y FILTER(BOUND($this)) }",
       {{"this", BLANK}},
       "ASK { ?x ?p ?y FILTER(\"true\"^^<http://www.w3.org/2001/XMLSchema#boolean>) }"},
      {"subject and object",
       "SELECT ?p WHERE { $this ?p $value }",
       {{"this", A}, {"value", LIT}},
       "SELECT ?p WHERE { <http://e/a> ?p \"chat\"@fr }"},
      {"predicate takes an IRI",
       "SELECT ?s WHERE { ?s $p ?o }",
       {{"p", P}},
       "SELECT ?s WHERE { ?s <http://e/p> ?o }"},
      {"predicate keeps a blank node out",
       "SELECT ?s WHERE { ?s $p ?o }",
       {{"p", BLANK}},
       "SELECT ?s WHERE { ?s $p ?o }"},
      {"blank nodes are not written",
       "SELECT ?p WHERE { $this ?p ?o FILTER(?o != $this) }",
       {{"this", BLANK}},
       "SELECT ?p WHERE { $this ?p ?o FILTER(?o != $this) }"},
      {"graph name kept",
       "SELECT ?s WHERE { GRAPH $g { ?s ?p $g } }",
       {{"g", A}},
       "SELECT ?s WHERE { GRAPH $g { ?s ?p <http://e/a> } }"},
      {"order key kept, projection loses the variable",
       "SELECT $this ?o WHERE { $this ?p ?o } ORDER BY $this",
       {{"this", A}},
       "SELECT ?o WHERE { <http://e/a> ?p ?o } ORDER BY $this"},
      {"sub-select",
       "SELECT $this ?x WHERE { { SELECT $this ?x WHERE { $this ?p ?x } } }",
       {{"this", A}},
       "SELECT ?x WHERE { { SELECT ?x WHERE { <http://e/a> ?p ?x } } }"},
      {"triple-term pattern kept",
       "SELECT ?o WHERE { ?r ?q <<( $this <http://e/p> ?o )>> }",
       {{"this", A}},
       "SELECT ?o WHERE { ?r ?q <<( $this <http://e/p> ?o )>> }"},
      {"path pattern",
       "SELECT ?o WHERE { $this <http://e/p>+ ?o }",
       {{"this", A}},
       "SELECT ?o WHERE { <http://e/a> <http://e/p>+ ?o }"},
      {"exists pattern",
       "ASK { ?x ?p ?o FILTER NOT EXISTS { $this ?p ?x } }",
       {{"this", A}},
       "ASK { ?x ?p ?o FILTER NOT EXISTS { <http://e/a> ?p ?x } }"},
      {"optional filter",
       "ASK { ?x ?p ?o OPTIONAL { ?x ?q ?y FILTER(?y = $value) } }",
       {{"value", LIT}},
       "ASK { ?x ?p ?o OPTIONAL { ?x ?q ?y FILTER(?y = \"chat\"@fr) } }"},
      {"bind expression rewritten, target kept",
       "SELECT ?x WHERE { ?x ?p ?o BIND($this AS ?z) }",
       {{"this", A}, {"z", P}},
       "SELECT ?x WHERE { ?x ?p ?o BIND(<http://e/a> AS ?z) }"},
      {"values kept",
       "SELECT ?x WHERE { ?x ?p $this VALUES $this { 1 } }",
       {{"this", A}},
       "SELECT ?x WHERE { ?x ?p <http://e/a> VALUES $this { 1 } }"},
      {"group keys and aggregates keep a blank node out",
       "SELECT (COUNT($this) AS ?n) WHERE { $this ?p ?o } GROUP BY $this",
       {{"this", BLANK}},
       "SELECT (COUNT($this) AS ?n) WHERE { $this ?p ?o } GROUP BY $this"},
      {"group key with its own variable: the expression only",
       "SELECT ?k WHERE { ?s ?p ?o } GROUP BY (STR($this) AS ?k)",
       {{"this", A}},
       "SELECT ?k WHERE { ?s ?p ?o } GROUP BY (STR(<http://e/a>) AS ?k)"},
      {"first binding of a name wins",
       "ASK { $this ?p ?o }",
       {{"this", A}, {"this", P}},
       "ASK { <http://e/a> ?p ?o }"},
      {"no bindings: a copy",
       "SELECT * WHERE { ?s ?p ?o MINUS { ?s a ?c } }",
       {},
       "SELECT * WHERE { ?s ?p ?o MINUS { ?s a ?c } }"},
  };
  // Both sides go through parse_algebra and the printer, so any rewriting the parser does applies
  // equally to the query and to the expected text.
  for (const Case& c : cases) {
    EXPECT_EQ(rewritten(c.query, c.bindings), sp::to_sexpr(parse_algebra(c.expected).pattern))
        << c.name;
  }
}

// Rewrites that no query text can write: the expected algebra is given in its printed form.
TEST(Substitute, WritesConstantsWhereNoQueryTextCould) {
  // Here `expected` is the printer's form itself, since a literal in predicate position, or a
  // constant as a GROUP BY key or COUNT argument, has no SPARQL text; the generated aggregate
  // variable `?.a0` appears as the printer names it.
  const std::vector<Case> cases = {
      {"a literal predicate: a pattern that matches nothing",
       "SELECT ?s WHERE { ?s $p ?o }",
       {{"p", LIT}},
       "(project (?s) (bgp (triple ?s \"chat\"@fr ?o)))"},
      {"group keys and aggregate arguments",
       "SELECT (COUNT($this) AS ?n) WHERE { $this ?p ?o } GROUP BY $this",
       {{"this", A}},
       "(project (?n) (extend (?n ?.a0) (group (<http://e/a>) ((?.a0 (count <http://e/a>))) "
       "(bgp (triple <http://e/a> ?p ?o)))))"},
  };
  for (const Case& c : cases) EXPECT_EQ(rewritten(c.query, c.bindings), c.expected) << c.name;
}

// The term and expression rewrites alone: the IRI-bound `this` becomes the constant, the
// blank-bound `t` stays a variable, and the unbound `u` comes back unchanged.
TEST(Substitute, TemplateTermsAndExpressionsAlone) {
  std::vector<PreBinding> b = {{"this", A}, {"t", BLANK}};
  auto lookup = [&](std::string_view name) { return lookup_binding(b, name); };
  EXPECT_EQ(substitute_term_pattern(sp::var_pattern("this"), lookup), sp::TermPattern{A});
  EXPECT_EQ(substitute_term_pattern(sp::var_pattern("t"), lookup), sp::var_pattern("t"));
  EXPECT_EQ(substitute_term_pattern(sp::var_pattern("u"), lookup), sp::var_pattern("u"));
  EXPECT_EQ(substitute_expression(sp::var_expr("this"), lookup), sp::Expr{A});
  EXPECT_EQ(substitute_expression(sp::var_expr("t"), lookup), sp::var_expr("t"));
}

// One case: whether the rewrite hands the variable `name` to its callback while copying `query`.
struct Occurrence {
  const char* query;
  const char* name;
  bool seen;
};

// The callback sees the variable only where a value could be written (triple patterns, BOUND,
// EXISTS, sub-select projections, aggregate arguments, GROUP BY keys), not in BIND targets, GRAPH
// names, VALUES, triple-term patterns or ORDER BY keys; names match whole, so `thisToo` is not
// `this`.
TEST(Substitute, VariableSeenReportsOccurrencesAndCopiesUnchanged) {
  const std::vector<Occurrence> cases = {
      {"ASK { $this ?p ?o }", "this", true},
      {"ASK { ?s ?p ?o FILTER(BOUND(?this)) }", "this", true},
      {"ASK { ?s ?p ?o FILTER EXISTS { ?s ?q $this } }", "this", true},
      {"ASK { { SELECT ?this WHERE { ?s ?p ?o } } }", "this", true},
      {"ASK { ?s ?p ?o BIND(?s AS ?this) }", "this", false},
      {"ASK { GRAPH ?this { ?s ?p ?o } }", "this", false},
      {"ASK { ?s ?p ?o VALUES ?this { 1 } }", "this", false},
      {"ASK { ?s ?p <<( ?this ?p ?o )>> }", "this", false},
      {"SELECT (COUNT(?this) AS ?n) WHERE { ?s ?p ?o }", "this", true},
      {"SELECT (COUNT(?o) AS ?n) WHERE { ?s ?p ?o } GROUP BY ?this", "this", true},
      {"SELECT (COUNT(?o) AS ?n) WHERE { ?s ?p ?o } GROUP BY ?s", "this", false},
      {"SELECT ?s WHERE { ?s ?p ?o } ORDER BY ?this", "this", false},
      {"ASK { $thisToo ?p ?o }", "this", false},
      {"ASK { $value ?p ?o }", "value", true},
  };
  for (const Occurrence& c : cases) {
    sp::Query q = parse_algebra(c.query);
    VariableSeen seen{c.name};
    // std::ref hands the rewrite a reference_wrapper, so the calls reach this `seen` object and
    // its flag can be read afterwards; the returned pattern must still equal the input.
    sp::Pattern copy = substitute_pattern(q.pattern, std::ref(seen));
    EXPECT_EQ(seen.seen, c.seen) << c.query;
    // variable_occurs has to give the same answer as the callback for the same query.
    EXPECT_EQ(variable_occurs(q.pattern, c.name), c.seen) << c.query;
    EXPECT_EQ(copy, q.pattern) << c.query;
  }
}

}  // namespace
}  // namespace shacl
