// The functions of the node-expression namespace: inputs, defaults, order of outputs, repeats
// and the literals they make.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cpp/nodeexpr/expr_fixture.h"

namespace shacl::testing {
namespace {

// The first line fixes the id order of the data nodes: focus < a < b < c < d.
constexpr std::string_view FUNCTIONS_DOC = R"(
ex:order ex:of ( ex:focus ex:a ex:b ex:c ex:d ) .

ex:pathValues ex:expr [ shnex:pathValues ex:p ] .
ex:pathValuesFrom ex:expr [ shnex:pathValues ex:p ; shnex:focusNode ( ex:b ex:a ) ] .
ex:sharedPathValues ex:expr [ shnex:pathValues ex:p ; shnex:focusNode ( ex:a ex:c ) ] .
ex:sharedShPath ex:expr [ sh:path ex:p ; sh:nodes ( ex:a ex:c ) ] .
ex:pathValuesBadPath ex:expr [ shnex:pathValues 7 ] .

ex:count ex:expr [ shnex:count ( ex:a ex:b ex:a ) ] .
ex:countNothing ex:expr [ shnex:count [] ] .
ex:distinct ex:expr [ shnex:distinct ( ex:b ex:a ex:b ex:c ex:a ) ] .
ex:exists ex:expr [ shnex:exists ( ex:a ) ] .
ex:existsNot ex:expr [ shnex:exists [] ] .

ex:ifTrue ex:expr [ shnex:if true ; shnex:then ex:yes ; shnex:else ex:no ] .
ex:ifPlainTrue ex:expr [ shnex:if "true" ; shnex:then ex:yes ; shnex:else ex:no ] .
ex:ifOne ex:expr [ shnex:if "1"^^xsd:boolean ; shnex:then ex:yes ; shnex:else ex:no ] .
ex:ifUpper ex:expr [ shnex:if "TRUE" ; shnex:then ex:yes ; shnex:else ex:no ] .
ex:ifNothing ex:expr [ shnex:if [] ; shnex:then ex:yes ] .
ex:ifFirstOnly ex:expr [ shnex:if ( false true ) ; shnex:then ex:yes ; shnex:else ex:no ] .
ex:ifOnlyChosenBranch ex:expr [ shnex:if true ; shnex:then ex:yes ; shnex:else [ ex:bad 1 ] ] .

ex:concat ex:expr [ shnex:concat ( ( ex:b ex:a ) sh:this ( ex:b ) ) ] .
ex:concatEmpty ex:expr [ shnex:concat () ] .
ex:concatNotList ex:expr [ shnex:concat ex:a ] .

ex:sumNothing ex:expr [ shnex:sum [] ] .
ex:sumIntegers ex:expr [ shnex:sum ( 1 2 ) ] .
ex:sumMixed ex:expr [ shnex:sum ( 1 2.5 ) ] .
ex:sumDecimals ex:expr [ shnex:sum ( 1.0 2.0 ) ] .
ex:sumText ex:expr [ shnex:sum ( "a" ) ] .
ex:sumSkips ex:expr [ shnex:sum ( "2" ex:a "x" 1.5 "1e1" ) ] .
ex:sumIntegerDatatypeOnly ex:expr [ shnex:sum ( "1.5"^^xsd:integer 1 ) ] .
ex:sumInfinite ex:expr [ shnex:sum ( "inf" ) ] .
ex:sumHuge ex:expr [ shnex:sum ( 9223372036854775807 9223372036854775807 ) ] .

ex:min ex:expr [ shnex:min ( 3 1 "1"^^xsd:decimal ) ] .
ex:max ex:expr [ shnex:max ( 3 5 "5"^^xsd:decimal ) ] .
ex:minTextFirst ex:expr [ shnex:min ( "a" 1 ) ] .
ex:minSkipsText ex:expr [ shnex:min ( 4 "a" 2 ) ] .
ex:minNaN ex:expr [ shnex:min ( 1 "NaN" 5 ) ] .
ex:maxNaN ex:expr [ shnex:max ( "NaN" 5 ) ] .
ex:maxNaNLater ex:expr [ shnex:max ( 1 "NaN" ) ] .
ex:minNothing ex:expr [ shnex:min [] ] .
ex:minOverMax ex:expr [ shnex:min ( 2 1 ) ; shnex:max ( 2 1 ) ] .

ex:limit ex:expr [ shnex:limit "+2" ; shnex:nodes ( ex:a ex:b ex:c ) ] .
ex:limitNegative ex:expr [ shnex:limit -1 ; shnex:nodes ( ex:a ex:b ) ] .
ex:limitText ex:expr [ shnex:limit "abc" ; shnex:nodes ( ex:a ex:b ) ] .
ex:limitBeyond ex:expr [ shnex:limit 9 ; shnex:nodes ( ex:a ex:b ) ] .
ex:limitFocus ex:expr [ shnex:limit 1 ] .
ex:offset ex:expr [ shnex:offset 1 ; shnex:nodes ( ex:a ex:b ex:c ) ] .
ex:offsetZero ex:expr [ shnex:offset 0 ; shnex:nodes ( ex:a ex:b ) ] .
ex:offsetText ex:expr [ shnex:offset "x" ; shnex:nodes ( ex:a ex:b ) ] .
ex:offsetBeyond ex:expr [ shnex:offset 5 ; shnex:nodes ( ex:a ex:b ) ] .

ex:intersection ex:expr [ shnex:intersection ( ( ex:a ex:b ex:a ) ( ex:a ) ) ] .
ex:intersectionOrder ex:expr [ shnex:intersection ( ( ex:c ex:a ex:b ex:c ) ( ex:b ex:c ) ) ] .
ex:intersectionEmpty ex:expr [ shnex:intersection () ] .
ex:intersectionNotList ex:expr [ shnex:intersection ex:a ] .
ex:intersectionEvaluatesAll ex:expr [ shnex:intersection ( [] [ ex:bad 1 ] ) ] .

ex:remove ex:expr [ shnex:remove ( ex:b ) ; shnex:nodes ( ex:b ex:a ex:c ex:a ex:b ) ] .
ex:removeFocus ex:expr [ shnex:remove ( ex:a ) ] .

ex:instancesOf ex:expr [ shnex:instancesOf ex:Animal ] .
ex:instancesOfTwo ex:expr [ shnex:instancesOf ( ex:Cat ex:Dog ) ] .

ex:orderBy ex:expr [ shnex:orderBy [ shnex:pathValues ex:rank ] ; shnex:nodes ( ex:a ex:b ex:c ) ] .
ex:orderByDesc ex:expr [ shnex:orderBy [ shnex:pathValues ex:rank ] ; shnex:desc true ;
                         shnex:nodes ( ex:a ex:b ex:c ) ] .
ex:orderByText ex:expr [ shnex:orderBy [ shnex:pathValues ex:name ] ; shnex:nodes ( ex:a ex:b ex:c ) ] .
ex:orderByStable ex:expr [ shnex:orderBy [ shnex:pathValues ex:group ] ; shnex:nodes ( ex:a ex:b ex:c ex:d ) ] .
ex:orderByDescNotTrue ex:expr [ shnex:orderBy sh:this ; shnex:desc 1 ; shnex:nodes ( 2 1 ) ] .

ex:varFocus ex:expr [ shnex:var "focusNode" ] .
ex:varOther ex:expr [ shnex:var "other" ] .
ex:varTriple ex:expr [ shnex:var <<( ex:a ex:b ex:c )>> ] .

ex:flatMap ex:expr [ shnex:flatMap [ shnex:pathValues ex:p ] ; shnex:nodes ( ex:c ex:a ex:c ) ] .

ex:conformsThree ex:expr [ shnex:conformsToShape ( ex:a ex:S ex:b ) ] .
ex:conformsNotList ex:expr [ shnex:conformsToShape ex:a ] .
ex:conformsEmptyNode ex:expr [ shnex:conformsToShape ( [] ex:HasP ) ] .
ex:conformsTrue ex:expr [ shnex:conformsToShape ( ex:a ex:HasP ) ] .
ex:conformsFalse ex:expr [ shnex:conformsToShape ( ex:d ex:HasP ) ] .
ex:conformsNoShape ex:expr [ shnex:conformsToShape ( ex:d ex:NotAShape ) ] .

ex:filterShapeFocus ex:expr [ shnex:filterShape ex:HasP ] .
ex:filterShape ex:expr [ shnex:filterShape ex:HasP ; shnex:nodes ( ex:d ex:c ex:a ex:c ) ] .
ex:findFirst ex:expr [ shnex:findFirst ex:HasP ; shnex:nodes ( ex:d ex:c ex:a ) ] .
ex:findFirstNone ex:expr [ shnex:findFirst ex:HasP ; shnex:nodes ( ex:d ) ] .
ex:matchAll ex:expr [ shnex:matchAll ex:HasP ; shnex:nodes ( ex:a ex:c ) ] .
ex:matchAllNot ex:expr [ shnex:matchAll ex:HasP ; shnex:nodes ( ex:a ex:d ) ] .
ex:matchAllEmpty ex:expr [ shnex:matchAll ex:HasP ; shnex:nodes [] ] .
ex:nodesMatching ex:expr [ shnex:nodesMatching ex:HasRank ] .

ex:countBeforeDistinct ex:expr [ shnex:distinct ( ex:a ex:a ) ; shnex:count ( ex:a ex:a ) ] .

ex:HasP sh:property [ sh:path ex:p ; sh:minCount 1 ] .
ex:HasRank sh:property [ sh:path ex:rank ; sh:minCount 1 ] .

ex:a ex:p ex:d , ex:c ; ex:rank 10 ; ex:name "b" ; ex:group 1 .
ex:b ex:p ex:c ; ex:rank 2 ; ex:name "a" ; ex:group 2 .
ex:c ex:p ex:c ; ex:name "c" ; ex:group 1 .
ex:d ex:group 2 .
ex:focus ex:p ex:b .

ex:Cat rdfs:subClassOf ex:Animal .
ex:Kitten rdfs:subClassOf ex:Cat .
ex:Animal rdfs:subClassOf ex:Kitten .
ex:Dog rdfs:subClassOf ex:Animal .
ex:d a ex:Kitten .
ex:b a ex:Dog , ex:Cat .
ex:a a ex:Animal .
)";

// Each row builds an ExprDoc from FUNCTIONS_DOC, evaluates ex:{name} for ex:focus and compares the
// short texts, errors shown as one "error: " text.
class FunctionsTest : public EvalCasesTest<&FUNCTIONS_DOC> {};

TEST_P(FunctionsTest, Evaluates) { check(); }

// 2 × 9223372036854775807 overflows int64; the expected sum is clamped to this maximum rather than
// wrapped to a negative value.
const std::string INTEGER_MAX = "\"9223372036854775807\"^^xsd:integer";

// Worked rows: pathValuesFrom over (b a) gives b's value c, then a's values c and d ascending, so
// c c d; min candidates move on equal or NaN numbers, max candidates keep them, so maxNaN stays
// "NaN" and minNaN ends at 5; only the text "true" counts as true for shnex:if; shnex:intersection
// keeps the first list's order, giving c b, unlike sh:intersection; the cycle Animal, Kitten, Cat
// makes Cat and Dog reach every class, so both instancesOf rows give a b d; orderByStable ties a,
// c on group 1 and b, d on group 2.
INSTANTIATE_TEST_SUITE_P(
    Forms, FunctionsTest,
    ::testing::Values(
        EvalCase{"pathValues", {"ex:b"}},
        // Each start node's values ascending, lists concatenated in start order.
        EvalCase{"pathValuesFrom", {"ex:c", "ex:c", "ex:d"}},
        EvalCase{"sharedPathValues", {"ex:c", "ex:d", "ex:c"}},
        EvalCase{"sharedShPath", {"ex:c", "ex:d"}},
        EvalCase{"pathValuesBadPath",
                 {"error: invalid shapes graph: a literal is not a valid property path"}},
        EvalCase{"count", {"\"3\"^^xsd:integer"}}, EvalCase{"countNothing", {"\"0\"^^xsd:integer"}},
        EvalCase{"distinct", {"ex:b", "ex:a", "ex:c"}},
        EvalCase{"exists", {"\"true\"^^xsd:boolean"}},
        EvalCase{"existsNot", {"\"false\"^^xsd:boolean"}}, EvalCase{"ifTrue", {"ex:yes"}},
        EvalCase{"ifPlainTrue", {"ex:yes"}}, EvalCase{"ifOne", {"ex:no"}},
        EvalCase{"ifUpper", {"ex:no"}}, EvalCase{"ifNothing", {}},
        EvalCase{"ifFirstOnly", {"ex:no"}}, EvalCase{"ifOnlyChosenBranch", {"ex:yes"}},
        EvalCase{"concat", {"ex:b", "ex:a", "ex:focus", "ex:b"}}, EvalCase{"concatEmpty", {}},
        EvalCase{"concatNotList", {"error: invalid shapes graph: shnex:concat needs a list"}},
        EvalCase{"sumNothing", {"\"0\"^^xsd:integer"}},
        EvalCase{"sumIntegers", {"\"3\"^^xsd:integer"}},
        EvalCase{"sumMixed", {"\"3.5\"^^xsd:decimal"}},
        EvalCase{"sumDecimals", {"\"3.0\"^^xsd:decimal"}},
        EvalCase{"sumText", {"\"-0.0\"^^xsd:decimal"}},
        EvalCase{"sumSkips", {"\"13.5\"^^xsd:decimal"}},
        // Only the datatype is tested: 1.5 + 1 cut toward zero.
        EvalCase{"sumIntegerDatatypeOnly", {"\"2\"^^xsd:integer"}},
        EvalCase{"sumInfinite", {"\"INF\"^^xsd:double"}}, EvalCase{"sumHuge", {INTEGER_MAX}},
        // Equal numbers move the min candidate and keep the max candidate.
        EvalCase{"min", {"\"1\"^^xsd:decimal"}}, EvalCase{"max", {"\"5\"^^xsd:integer"}},
        EvalCase{"minTextFirst", {"\"a\""}}, EvalCase{"minSkipsText", {"\"2\"^^xsd:integer"}},
        EvalCase{"minNaN", {"\"5\"^^xsd:integer"}}, EvalCase{"maxNaN", {"\"NaN\""}},
        EvalCase{"maxNaNLater", {"\"1\"^^xsd:integer"}}, EvalCase{"minNothing", {}},
        EvalCase{"minOverMax", {"\"1\"^^xsd:integer"}}, EvalCase{"limit", {"ex:a", "ex:b"}},
        EvalCase{"limitNegative", {}}, EvalCase{"limitText", {"ex:a", "ex:b"}},
        EvalCase{"limitBeyond", {"ex:a", "ex:b"}}, EvalCase{"limitFocus", {"ex:focus"}},
        EvalCase{"offset", {"ex:b", "ex:c"}}, EvalCase{"offsetZero", {"ex:a", "ex:b"}},
        EvalCase{"offsetText", {"ex:a", "ex:b"}}, EvalCase{"offsetBeyond", {}},
        EvalCase{"intersection", {"ex:a"}}, EvalCase{"intersectionOrder", {"ex:c", "ex:b"}},
        EvalCase{"intersectionEmpty", {}},
        EvalCase{"intersectionNotList",
                 {"error: invalid shapes graph: shnex:intersection needs a list"}},
        EvalCase{"intersectionEvaluatesAll",
                 {"error: invalid shapes graph: unsupported node expression"}},
        EvalCase{"remove", {"ex:a", "ex:c", "ex:a"}}, EvalCase{"removeFocus", {"ex:focus"}},
        // Subclasses through a cycle; instances ascending, each once.
        EvalCase{"instancesOf", {"ex:a", "ex:b", "ex:d"}},
        EvalCase{"instancesOfTwo", {"ex:a", "ex:b", "ex:d"}},
        // ex:c has no rank: first ascending, last descending.
        EvalCase{"orderBy", {"ex:c", "ex:b", "ex:a"}},
        EvalCase{"orderByDesc", {"ex:a", "ex:b", "ex:c"}},
        EvalCase{"orderByText", {"ex:b", "ex:a", "ex:c"}},
        EvalCase{"orderByStable", {"ex:a", "ex:c", "ex:b", "ex:d"}},
        EvalCase{"orderByDescNotTrue", {"\"1\"^^xsd:integer", "\"2\"^^xsd:integer"}},
        EvalCase{"varFocus", {"ex:focus"}}, EvalCase{"varOther", {}}, EvalCase{"varTriple", {}},
        EvalCase{"flatMap", {"ex:c", "ex:c", "ex:d", "ex:c"}},
        EvalCase{"conformsThree",
                 {"error: invalid shapes graph: shnex:conformsToShape takes a node and a shape"}},
        EvalCase{"conformsNotList",
                 {"error: invalid shapes graph: shnex:conformsToShape needs a list"}},
        EvalCase{"conformsEmptyNode", {}}, EvalCase{"conformsTrue", {"\"true\"^^xsd:boolean"}},
        EvalCase{"conformsFalse", {"\"false\"^^xsd:boolean"}},
        EvalCase{"conformsNoShape", {"\"true\"^^xsd:boolean"}},
        EvalCase{"filterShapeFocus", {"ex:focus"}},
        EvalCase{"filterShape", {"ex:c", "ex:a", "ex:c"}}, EvalCase{"findFirst", {"ex:c"}},
        EvalCase{"findFirstNone", {}}, EvalCase{"matchAll", {"\"true\"^^xsd:boolean"}},
        EvalCase{"matchAllNot", {"\"false\"^^xsd:boolean"}},
        EvalCase{"matchAllEmpty", {"\"true\"^^xsd:boolean"}},
        EvalCase{"nodesMatching", {"ex:a", "ex:b"}},
        EvalCase{"countBeforeDistinct", {"\"2\"^^xsd:integer"}}),
    eval_case_name);

// Two bindings of "x" give only the first, ex:one; a bound "focusNode" is shadowed, since
// shnex:var "focusNode" still answers the focus itself.
TEST(VariablesTest, NamedVariablesAreVisibleBesideFocusNode) {
  ExprDoc doc("ex:v ex:expr [ shnex:var \"x\" ] . ex:f ex:expr [ shnex:var \"focusNode\" ] .");
  const ExprVariable variables[] = {
      {"x", doc.ex("one")}, {"x", doc.ex("two")}, {"focusNode", doc.ex("shadow")}};
  // context() takes a std::span, which does not own the array, so the array must outlive every
  // evaluation using this context.
  NodeExprContext context = doc.context(node_expr_shape_test, variables);
  EXPECT_EQ(doc.eval_with(context, doc.expression("v"), doc.ex("focus")), Texts{"ex:one"});
  EXPECT_EQ(doc.eval_with(context, doc.expression("f"), doc.ex("focus")), Texts{"ex:focus"});
}

// Long inputs take the merge sort; its order must be the stable order of the keys, with the
// keyless nodes first ascending and last descending, like the insertion sort of short inputs.
TEST(OrderByTest, LongInputsSortStably) {
  // Forty nodes, meant as a long input; the same node list is written twice, once ascending and
  // once with shnex:desc true.
  const int n = 40;
  std::string doc_text =
      "ex:sorted ex:expr [ shnex:orderBy [ shnex:pathValues ex:key ] ; "
      "shnex:nodes ( ";
  for (int i = 0; i < n; ++i) rdf::str_append(doc_text, "ex:n", i, " ");
  doc_text +=
      ") ] .\nex:sortedDesc ex:expr [ shnex:orderBy [ shnex:pathValues ex:key ] ; "
      "shnex:desc true ; shnex:nodes ( ";
  for (int i = 0; i < n; ++i) rdf::str_append(doc_text, "ex:n", i, " ");
  doc_text += ") ] .\n";
  // Records each node's key in input order so the expected order can be computed independently of
  // the evaluator.
  std::vector<std::pair<int, int>> keyed;  // (key, node); key -1: none
  for (int i = 0; i < n; ++i) {
    // Nodes with i % 7 == 3 (3, 10, 17, 24, 31, 38) get no key; the rest get (13i) % 5, only five
    // values, so ties are frequent: i 1 gives 3, i 2 gives 1, i 5 gives 0.
    int key = i % 7 == 3 ? -1 : (i * 13) % 5;
    keyed.push_back({key, i});
    // Only keyed nodes get an ex:key triple; a keyless node has no path value, which is what makes
    // it sort first or last.
    if (key >= 0) rdf::str_append(doc_text, "ex:n", i, " ex:key ", key, " .\n");
  }
  ExprDoc doc(doc_text);
  // std::stable_sort with the same rule the evaluator must follow: ties keep input order, so any
  // unstable merge would differ here.
  auto expected = [&](bool descending) {
    std::vector<std::pair<int, int>> sorted = keyed;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
      // Exactly one of the pair is keyless: it goes first when ascending and last when descending.
      if ((a.first < 0) != (b.first < 0)) return descending ? b.first < 0 : a.first < 0;
      // Both keyed, or both keyless with equal key -1, which compares equal and keeps input order.
      return descending ? a.first > b.first : a.first < b.first;
    });
    Texts texts;
    for (const auto& [key, node] : sorted) texts.push_back(rdf::str_cat("ex:n", node));
    return texts;
  };
  // Both evaluations run on the one document, for the default focus ex:focus, which plays no part
  // in the node list.
  EXPECT_EQ(doc.eval("sorted"), expected(false));
  EXPECT_EQ(doc.eval("sortedDesc"), expected(true));
}

// Keys of numbers, texts, an IRI, dates with and without a zone and NaN cannot all be compared
// with each other; the sort must still finish and lose or repeat no node.
TEST(OrderByTest, IncomparableKeysNeverBreakTheSort) {
  // Numbers, texts, IRIs and dates mixed: any order is acceptable, but every node comes out
  // once and the sort ends.
  std::string doc_text =
      "ex:mixed ex:expr [ shnex:orderBy [ shnex:pathValues ex:key ] ; shnex:nodes ( ";
  // Sixty nodes, enough to be a long input as in the test above.
  const int n = 60;
  for (int i = 0; i < n; ++i) rdf::str_append(doc_text, "ex:n", i, " ");
  doc_text += ") ] .\n";
  const char* keys[] = {"1",
                        "\"a\"",
                        "ex:k",
                        "\"2020-01-01\"^^xsd:date",
                        "\"2020-01-01Z\"^^xsd:date",
                        "2.5",
                        "\"NaN\"^^xsd:double"};
  // 5 and 7 share no factor, so (i * 5) % 7 cycles through all seven keys: i 0 takes "1", i 1
  // takes 2.5, i 2 the date without a zone.
  for (int i = 0; i < n; ++i)
    rdf::str_append(doc_text, "ex:n", i, " ex:key ", keys[(i * 5) % 7], " .\n");
  ExprDoc doc(doc_text);
  Texts result = doc.eval("mixed");
  // ASSERT stops here on a wrong count, so the repeat check below only runs on sixty texts.
  ASSERT_EQ(result.size(), static_cast<size_t>(n));
  // Sorting the texts first puts equal ones together, so std::unique returns the end only when no
  // node text appears twice.
  std::sort(result.begin(), result.end());
  EXPECT_EQ(std::unique(result.begin(), result.end()), result.end());
}

}  // namespace
}  // namespace shacl::testing
