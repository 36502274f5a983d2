// sparql: function calls: finding the call, evaluating its arguments, and the functions answered
// without the engine.
#include "src/nodeexpr/sparql_call.h"

#include <gtest/gtest.h>

#include "tests/cpp/nodeexpr/expr_fixture.h"

namespace shacl::testing {
namespace {

// Each ex:name ex:expr object is one expression, looked up by its subject's local name in the
// cases below. An empty list argument `[]` gives no nodes, which the functions see as an unbound
// argument. ex:shnexFirst carries both a shnex: and a sparql: predicate; its case expects the
// shnex:count result.
constexpr std::string_view CALLS_DOC = R"(
ex:boundNone ex:expr [ sparql:bound () ] .
ex:boundEmpty ex:expr [ sparql:bound ( [] ) ] .
ex:boundYes ex:expr [ sparql:bound ( ex:a ) ] .
ex:isIriEmpty ex:expr [ sparql:isIRI ( [] ) ] .
ex:isIriNone ex:expr [ sparql:isIRI () ] .
ex:isIriYes ex:expr [ sparql:isIRI ( ex:a ) ] .
ex:isUriNo ex:expr [ sparql:isURI ( 1 ) ] .
ex:isIriTriple ex:expr [ sparql:isIRI ( <<( ex:a ex:b ex:c )>> ) ] .
ex:isBlankTriple ex:expr [ sparql:isBlank ( <<( ex:a ex:b ex:c )>> ) ] .
ex:isLiteralTriple ex:expr [ sparql:isLiteral ( <<( ex:a ex:b ex:c )>> ) ] .
ex:isBlankYes ex:expr [ sparql:isBlank ( [ sh:path ex:p ] ) ] .
ex:isLiteralYes ex:expr [ sparql:isLiteral ( "x" ) ] .
ex:coalesce ex:expr [ sparql:coalesce ( [] [] ex:c ex:d ) ] .
ex:coalesceNone ex:expr [ sparql:coalesce ( [] ) ] .
ex:hasLangSub ex:expr [ sparql:hasLang ( "colour"@en-GB "en" ) ] .
ex:hasLangStar ex:expr [ sparql:hasLang ( "plain" "*" ) ] .
ex:hasLangStarTagged ex:expr [ sparql:hasLang ( "x"@de "*" ) ] .
ex:hasLangOne ex:expr [ sparql:hasLang ( "x"@en ) ] .
ex:hasLangCase ex:expr [ sparql:hasLang ( "x"@EN-gb "en-GB" ) ] .
ex:hasLangEmptyRange ex:expr [ sparql:hasLang ( "plain" "" ) ] .
ex:hasLangdirNo ex:expr [ sparql:hasLangdir ( "x"@en ) ] .
ex:hasLangdirYes ex:expr [ sparql:hasLangdir ( "x"@en--rtl ) ] .
ex:hasLangdirEmpty ex:expr [ sparql:hasLangdir ( [] ) ] .
ex:argumentError ex:expr [ sparql:bound ( [ ex:bad 1 ] ) ] .
ex:notList ex:expr [ sparql:bound "x" ] .
ex:shnexFirst ex:expr [ shnex:count ( 1 2 ) ; sparql:bound () ] .
ex:caseMatters ex:expr [ sparql:BOUND () ] .
ex:twoCalls ex:expr [ sparql:ucase ( 1 ) ; sparql:strlen ( 1 ) ] .
)";

// The fixture is parameterised by the address of the document it evaluates, so every EvalCase of
// this suite names an expression of CALLS_DOC.
class DirectCallsTest : public EvalCasesTest<&CALLS_DOC> {};

TEST_P(DirectCallsTest, Evaluates) { check(); }

// Expected results are written as their N-Triples text with the xsd: prefix, as the fixture prints
// them.
const char* TRUE = "\"true\"^^xsd:boolean";
const char* FALSE = "\"false\"^^xsd:boolean";

// An empty expected list means no nodes and no error. For example, sparql:isIRI of an unbound
// argument or of none gives nothing, while sparql:bound of the same gives false. An argument that
// fails to evaluate makes the whole call fail with that argument's error.
INSTANTIATE_TEST_SUITE_P(
    Calls, DirectCallsTest,
    ::testing::Values(
        EvalCase{"boundNone", {FALSE}}, EvalCase{"boundEmpty", {FALSE}},
        EvalCase{"boundYes", {TRUE}}, EvalCase{"isIriEmpty", {}}, EvalCase{"isIriNone", {}},
        EvalCase{"isIriYes", {TRUE}}, EvalCase{"isUriNo", {FALSE}},
        EvalCase{"isIriTriple", {FALSE}}, EvalCase{"isBlankTriple", {FALSE}},
        EvalCase{"isLiteralTriple", {FALSE}}, EvalCase{"isBlankYes", {}},
        EvalCase{"isLiteralYes", {TRUE}}, EvalCase{"coalesce", {"ex:c"}},
        EvalCase{"coalesceNone", {}}, EvalCase{"hasLangSub", {TRUE}},
        EvalCase{"hasLangStar", {FALSE}}, EvalCase{"hasLangStarTagged", {TRUE}},
        EvalCase{"hasLangOne", {}}, EvalCase{"hasLangCase", {TRUE}},
        EvalCase{"hasLangEmptyRange", {TRUE}}, EvalCase{"hasLangdirNo", {FALSE}},
        EvalCase{"hasLangdirYes", {TRUE}}, EvalCase{"hasLangdirEmpty", {}},
        EvalCase{"argumentError", {"error: invalid shapes graph: unsupported node expression"}},
        EvalCase{"notList",
                 {"error: invalid shapes graph: a sparql: call needs a list of arguments"}},
        EvalCase{"shnexFirst", {"\"2\"^^xsd:integer"}}),
    eval_case_name);

// With two sparql: predicates on one node, find_sparql_call keeps the one whose predicate has the
// smaller term id. The function name is the IRI's local part exactly as written.
TEST(FindSparqlCallTest, TheSmallestPredicateWinsAndNamesAreCaseSensitive) {
  ExprDoc doc(CALLS_DOC);
  std::optional<SparqlCall> call =
      find_sparql_call(doc.expression("twoCalls"), doc.graph, doc.store);
  ASSERT_TRUE(call);
  // By id, not by text: sparql:ucase was interned before sparql:strlen.
  EXPECT_EQ(call->function, "ucase");
  // sparql:BOUND is returned as "BOUND", not lower-cased. The dereference relies on the call being
  // found.
  EXPECT_EQ(find_sparql_call(doc.expression("caseMatters"), doc.graph, doc.store)->function,
            "BOUND");
  // A node with no sparql: predicate gives no call at all.
  EXPECT_FALSE(find_sparql_call(doc.ex("a"), doc.graph, doc.store));
}

// Each CallArgument pairs a bound flag with a term id. first_bound returns only the first bound
// one's value, so 9 is never reached, and an empty list gives nothing.
TEST(FirstBoundTest, FirstBoundValueOrNothing) {
  const CallArgument args[] = {{false, 0}, {true, 7}, {true, 9}};
  EXPECT_EQ(first_bound(args), NodeList{7});
  // Only the unbound {false, 0} remains, so the result is empty.
  EXPECT_EQ(first_bound(std::span<const CallArgument>(args, 1)), NodeList{});
  EXPECT_EQ(first_bound({}), NodeList{});
}

}  // namespace
}  // namespace shacl::testing
