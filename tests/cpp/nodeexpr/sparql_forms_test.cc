// The node-expression forms that run SPARQL: sh:select, sh:sparqlExpr and the sparql: functions
// that the engine evaluates.
#include <gtest/gtest.h>

#include "src/nodeexpr/sparql_call.h"
#include "tests/cpp/nodeexpr/expr_fixture.h"

namespace shacl::testing {
namespace {

constexpr std::string_view SPARQL_DOC = R"ttl(
ex:order ex:of ( ex:focus ex:a ex:b ex:c ) .
ex:select ex:expr [ sh:select "SELECT ?x WHERE { $this <http://ex/p> ?x } ORDER BY DESC(?x)" ] .
ex:selectRepeats ex:expr [ sh:select "SELECT ?x WHERE { ?s <http://ex/p> ?x }" ] .
ex:selectSecondVariable ex:expr [ sh:select "SELECT ?y ?x WHERE { $this <http://ex/p> ?x }" ] .
ex:selectLimited ex:expr [ sh:select "SELECT DISTINCT ?x WHERE { ?s <http://ex/p> ?x } ORDER BY ?x LIMIT 1 OFFSET 1" ] .
ex:selectAsk ex:expr [ sh:select "ASK { ?s ?p ?o }" ] .
ex:selectConstruct ex:expr [ sh:select "CONSTRUCT { ?s ?p ?o } WHERE { ?s ?p ?o }" ] .
ex:selectBad ex:expr [ sh:select "SELECT WHERE" ] .
ex:selectTriple ex:expr [ sh:select <<( ex:a ex:b ex:c )>> ] .
ex:selectPrefixed ex:expr [ sh:select "SELECT ?x WHERE { $this ex:p ?x }" ; sh:prefixes ex:decl ] .
ex:decl sh:declare [ sh:prefix "ex" ; sh:namespace "http://ex/"^^xsd:anyURI ] .
ex:selectShapesGraph ex:expr [ sh:select "SELECT ?o WHERE { GRAPH <urn:x-shacl:shapes-graph> { <http://ex/decl> ?p ?o } }" ] .
ex:selectMade ex:expr [ sh:select "SELECT ?n WHERE { BIND(40 + 2 AS ?n) }" ] .
ex:selectValues ex:expr [ sh:select "SELECT ?x WHERE { VALUES ?x { 1 } }" ] .
ex:iriWithSelect ex:expr ex:namedQuery .
ex:namedQuery sh:select "SELECT ?x WHERE { $this <http://ex/p> ?x }" .
ex:sparqlExpr ex:expr [ sh:sparqlExpr "1 + 2" ] .
ex:sparqlExprThis ex:expr [ sh:sparqlExpr "$this" ] .
ex:sparqlExprError ex:expr [ sh:sparqlExpr "1 / 0" ] .
ex:sparqlExprTriple ex:expr [ sh:sparqlExpr <<( ex:a ex:b ex:c )>> ] .
ex:selectBeforeSparqlExpr ex:expr [ sh:select "SELECT ?x WHERE { BIND(1 AS ?x) }" ; sh:sparqlExpr "2" ] .

ex:plusIntegers ex:expr [ sparql:plus ( 1 2 ) ] .
ex:plusDecimals ex:expr [ sparql:plus ( 1.5 1.5 ) ] .
ex:plusThree ex:expr [ sparql:plus ( 1 2 3 ) ] .
ex:plusUnbound ex:expr [ sparql:plus ( 1 2 [] ) ] .
ex:unaryMinus ex:expr [ sparql:unary-minus ( 2.0 ) ] .
ex:unaryTwo ex:expr [ sparql:logical-not ( true false ) ] .
ex:divideByZero ex:expr [ sparql:divide ( 1 0 ) ] .
ex:strlen ex:expr [ sparql:strlen ( "abc" ) ] .
ex:uri ex:expr [ sparql:uri ( "http://ex/made" ) ] .
ex:concat ex:expr [ sparql:concat ( [ sh:path ex:name ] " " "x"@en ) ] .
ex:sameValue ex:expr [ sparql:sameValue ( ex:a ex:a ) ] .
ex:noArguments ex:expr [ sparql:now () ] .
ex:unknown ex:expr [ sparql:nosuch ( "a" ) ] .
ex:blankArgument ex:expr [ sparql:str ( [ sh:path ex:blank ] ) ] .
ex:bnode ex:expr [ sparql:bnode () ] .
ex:abs ex:expr [ sparql:abs ( -2.0 ) ] .
ex:lessThan ex:expr [ sparql:less-than ( 1 2 ) ] .
ex:emptyName ex:expr [ <http://www.w3.org/ns/sparql#> ( 1 ) ] .

ex:focus ex:p ex:a , ex:b ; ex:name "Ann" ; ex:blank [] .
ex:c ex:p ex:a .
)ttl";

// This suite evaluates each named expression of SPARQL_DOC.
class SparqlFormCasesTest : public EvalCasesTest<&SPARQL_DOC> {};

TEST_P(SparqlFormCasesTest, Evaluates) { check(); }

// The error expected when sh:select holds an ASK or CONSTRUCT query, neither of which projects a
// variable.
const char* PROJECT =
    "error: invalid shapes graph: an sh:select node expression must project a variable";

// Results keep the solution order: ORDER BY DESC gives ex:b before ex:a. Only the first projected
// variable is read, so ?y, never bound, gives no nodes. selectLimited: the distinct values sorted
// are ex:a and ex:b; OFFSET 1 LIMIT 1 leaves ex:b. Evaluation errors inside an expression, such as
// 1 / 0 or an unbound argument, give no nodes, while a wrong argument count is a shapes-graph
// error. When a node has both sh:select and sh:sparqlExpr, sh:select wins.
INSTANTIATE_TEST_SUITE_P(
    Forms, SparqlFormCasesTest,
    ::testing::Values(
        EvalCase{"select", {"ex:b", "ex:a"}}, EvalCase{"selectSecondVariable", {}},
        EvalCase{"selectLimited", {"ex:b"}}, EvalCase{"selectAsk", {PROJECT}},
        EvalCase{"selectConstruct", {PROJECT}},
        EvalCase{"selectTriple", {"error: invalid shapes graph: sh:select must be a string"}},
        EvalCase{"selectPrefixed", {"ex:a", "ex:b"}},
        EvalCase{"selectMade", {"\"42\"^^xsd:integer"}},
        EvalCase{"selectValues",
                 {"error: SPARQL error: VALUES cannot be combined with SHACL pre-binding"}},
        EvalCase{"iriWithSelect", {"ex:a", "ex:b"}}, EvalCase{"sparqlExpr", {"\"3\"^^xsd:integer"}},
        EvalCase{"sparqlExprThis", {"ex:focus"}}, EvalCase{"sparqlExprError", {}},
        EvalCase{"sparqlExprTriple",
                 {"error: invalid shapes graph: sh:sparqlExpr must be a string"}},
        EvalCase{"selectBeforeSparqlExpr", {"\"1\"^^xsd:integer"}},
        EvalCase{"plusIntegers", {"\"3\"^^xsd:integer"}},
        EvalCase{"plusDecimals", {"\"3.0\"^^xsd:decimal"}},
        EvalCase{"plusThree", {"error: invalid shapes graph: sparql:plus was given 3 arguments"}},
        EvalCase{"plusUnbound", {}}, EvalCase{"unaryMinus", {"\"-2.0\"^^xsd:decimal"}},
        EvalCase{"unaryTwo",
                 {"error: invalid shapes graph: sparql:logical-not was given 2 arguments"}},
        EvalCase{"divideByZero", {}}, EvalCase{"strlen", {"\"3\"^^xsd:integer"}},
        EvalCase{"uri", {"ex:made"}}, EvalCase{"concat", {"\"Ann x\""}},
        EvalCase{"sameValue", {"\"true\"^^xsd:boolean"}}, EvalCase{"abs", {"\"2.0\"^^xsd:decimal"}},
        EvalCase{"lessThan", {"\"true\"^^xsd:boolean"}},
        // The empty name writes "(arg)": a bracketed expression.
        EvalCase{"emptyName", {"\"1\"^^xsd:integer"}}),
    eval_case_name);

// This query has no ORDER BY, so the results are sorted before comparing. ex:a appears twice
// because ex:focus and ex:c both have it.
TEST(SparqlFormsTest, RowsKeepRepeatsInSolutionOrder) {
  ExprDoc doc(SPARQL_DOC);
  Texts got = doc.eval("selectRepeats");
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (Texts{"ex:a", "ex:a", "ex:b"}));
}

// A GRAPH clause naming urn:x-shacl:shapes-graph reads the shapes graph. ex:decl's only object
// there is its blank declaration node.
TEST(SparqlFormsTest, TheShapesGraphIsANamedGraph) {
  ExprDoc doc(SPARQL_DOC);
  Texts got = doc.eval("selectShapesGraph");
  EXPECT_EQ(got, Texts{"_:b"});
}

// Only the prefix is checked, because the text after it comes from the SPARQL parser.
TEST(SparqlFormsTest, ParseErrorsAreReturnedUnchanged) {
  ExprDoc doc(SPARQL_DOC);
  Texts got = doc.eval("selectBad");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].starts_with("error: SPARQL error: ")) << got[0];
}

// $this bound to a blank focus node comes back as the same term id.
TEST(SparqlFormsTest, ABlankFocusNodeComesBackAsItself) {
  ExprDoc doc(SPARQL_DOC);
  TermId blank = first_object(doc.graph, doc.ex("focus"), doc.ex("blank")).value();
  NodeExprContext context = doc.context();
  auto got = eval_node_expr(doc.expression("sparqlExprThis"), blank, context, doc.store, 0);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, NodeList{blank});
}

// A sparql: call becomes a SELECT projecting ?r, and its failure quotes that query. The argument
// "a" is written as a literal. A blank-node argument is written with a _: label.
TEST(SparqlFunctionTest, GeneratedQueryErrorsQuoteTheQuery) {
  ExprDoc doc(SPARQL_DOC);
  Texts unknown = doc.eval("unknown");
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_TRUE(unknown[0].starts_with("error: SPARQL error: SPARQL error: ")) << unknown[0];
  EXPECT_TRUE(unknown[0].ends_with(" in generated query: SELECT (nosuch(\"a\") AS ?r) WHERE {}"))
      << unknown[0];
  Texts blank = doc.eval("blankArgument");
  ASSERT_EQ(blank.size(), 1u);
  EXPECT_TRUE(blank[0].find(" in generated query: SELECT (str(_:") != std::string::npos)
      << blank[0];
}

// Each evaluation of sparql:bnode() makes a fresh blank node, so two calls give different ids.
TEST(SparqlFunctionTest, BnodeGivesANewNodeEveryTime) {
  ExprDoc doc(SPARQL_DOC);
  NodeExprContext context = doc.context();
  auto first = eval_node_expr(doc.expression("bnode"), doc.ex("focus"), context, doc.store, 0);
  auto second = eval_node_expr(doc.expression("bnode"), doc.ex("focus"), context, doc.store, 0);
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->size(), 1u);
  ASSERT_EQ(second->size(), 1u);
  EXPECT_TRUE(term_record(doc.store, first->front()).is_blank());
  EXPECT_NE(first->front(), second->front());
}

// An empty argument list is written as now(), whose single result is an xsd:dateTime literal.
TEST(SparqlFunctionTest, NoArgumentsMakeAnEmptyCall) {
  ExprDoc doc(SPARQL_DOC);
  Texts now = doc.eval("noArguments");
  ASSERT_EQ(now.size(), 1u);
  EXPECT_TRUE(now[0].ends_with("^^xsd:dateTime")) << now[0];
}

}  // namespace
}  // namespace shacl::testing
