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

struct Case {
  const char* name;
  Texts expected;
};

class FunctionsTest : public ::testing::TestWithParam<Case> {};

TEST_P(FunctionsTest, Evaluates) {
  ExprDoc doc(FUNCTIONS_DOC);
  EXPECT_EQ(doc.eval(GetParam().name), GetParam().expected);
}

const std::string INTEGER_MAX = "\"9223372036854775807\"^^xsd:integer";

INSTANTIATE_TEST_SUITE_P(
    Forms, FunctionsTest,
    ::testing::Values(
        Case{"pathValues", {"ex:b"}},
        // Each start node's values ascending, lists concatenated in start order.
        Case{"pathValuesFrom", {"ex:c", "ex:c", "ex:d"}},
        Case{"sharedPathValues", {"ex:c", "ex:d", "ex:c"}}, Case{"sharedShPath", {"ex:c", "ex:d"}},
        Case{"pathValuesBadPath",
             {"error: invalid shapes graph: a literal is not a valid property path"}},
        Case{"count", {"\"3\"^^xsd:integer"}}, Case{"countNothing", {"\"0\"^^xsd:integer"}},
        Case{"distinct", {"ex:b", "ex:a", "ex:c"}}, Case{"exists", {"\"true\"^^xsd:boolean"}},
        Case{"existsNot", {"\"false\"^^xsd:boolean"}}, Case{"ifTrue", {"ex:yes"}},
        Case{"ifPlainTrue", {"ex:yes"}}, Case{"ifOne", {"ex:no"}}, Case{"ifUpper", {"ex:no"}},
        Case{"ifNothing", {}}, Case{"ifFirstOnly", {"ex:no"}},
        Case{"ifOnlyChosenBranch", {"ex:yes"}},
        Case{"concat", {"ex:b", "ex:a", "ex:focus", "ex:b"}}, Case{"concatEmpty", {}},
        Case{"concatNotList", {"error: invalid shapes graph: shnex:concat needs a list"}},
        Case{"sumNothing", {"\"0\"^^xsd:integer"}}, Case{"sumIntegers", {"\"3\"^^xsd:integer"}},
        Case{"sumMixed", {"\"3.5\"^^xsd:decimal"}}, Case{"sumDecimals", {"\"3.0\"^^xsd:decimal"}},
        Case{"sumText", {"\"-0.0\"^^xsd:decimal"}}, Case{"sumSkips", {"\"13.5\"^^xsd:decimal"}},
        // Only the datatype is tested: 1.5 + 1 cut toward zero.
        Case{"sumIntegerDatatypeOnly", {"\"2\"^^xsd:integer"}},
        Case{"sumInfinite", {"\"INF\"^^xsd:double"}}, Case{"sumHuge", {INTEGER_MAX}},
        // Equal numbers move the min candidate and keep the max candidate.
        Case{"min", {"\"1\"^^xsd:decimal"}}, Case{"max", {"\"5\"^^xsd:integer"}},
        Case{"minTextFirst", {"\"a\""}}, Case{"minSkipsText", {"\"2\"^^xsd:integer"}},
        Case{"minNaN", {"\"5\"^^xsd:integer"}}, Case{"maxNaN", {"\"NaN\""}},
        Case{"maxNaNLater", {"\"1\"^^xsd:integer"}}, Case{"minNothing", {}},
        Case{"minOverMax", {"\"1\"^^xsd:integer"}}, Case{"limit", {"ex:a", "ex:b"}},
        Case{"limitNegative", {}}, Case{"limitText", {"ex:a", "ex:b"}},
        Case{"limitBeyond", {"ex:a", "ex:b"}}, Case{"limitFocus", {"ex:focus"}},
        Case{"offset", {"ex:b", "ex:c"}}, Case{"offsetZero", {"ex:a", "ex:b"}},
        Case{"offsetText", {"ex:a", "ex:b"}}, Case{"offsetBeyond", {}},
        Case{"intersection", {"ex:a"}}, Case{"intersectionOrder", {"ex:c", "ex:b"}},
        Case{"intersectionEmpty", {}},
        Case{"intersectionNotList",
             {"error: invalid shapes graph: shnex:intersection needs a list"}},
        Case{"intersectionEvaluatesAll",
             {"error: invalid shapes graph: unsupported node expression"}},
        Case{"remove", {"ex:a", "ex:c", "ex:a"}}, Case{"removeFocus", {"ex:focus"}},
        // Subclasses through a cycle; instances ascending, each once.
        Case{"instancesOf", {"ex:a", "ex:b", "ex:d"}},
        Case{"instancesOfTwo", {"ex:a", "ex:b", "ex:d"}},
        // ex:c has no rank: first ascending, last descending.
        Case{"orderBy", {"ex:c", "ex:b", "ex:a"}}, Case{"orderByDesc", {"ex:a", "ex:b", "ex:c"}},
        Case{"orderByText", {"ex:b", "ex:a", "ex:c"}},
        Case{"orderByStable", {"ex:a", "ex:c", "ex:b", "ex:d"}},
        Case{"orderByDescNotTrue", {"\"1\"^^xsd:integer", "\"2\"^^xsd:integer"}},
        Case{"varFocus", {"ex:focus"}}, Case{"varOther", {}}, Case{"varTriple", {}},
        Case{"flatMap", {"ex:c", "ex:c", "ex:d", "ex:c"}},
        Case{"conformsThree",
             {"error: invalid shapes graph: shnex:conformsToShape takes a node and a shape"}},
        Case{"conformsNotList",
             {"error: invalid shapes graph: shnex:conformsToShape needs a list"}},
        Case{"conformsEmptyNode", {}}, Case{"conformsTrue", {"\"true\"^^xsd:boolean"}},
        Case{"conformsFalse", {"\"false\"^^xsd:boolean"}},
        Case{"conformsNoShape", {"\"true\"^^xsd:boolean"}}, Case{"filterShapeFocus", {"ex:focus"}},
        Case{"filterShape", {"ex:c", "ex:a", "ex:c"}}, Case{"findFirst", {"ex:c"}},
        Case{"findFirstNone", {}}, Case{"matchAll", {"\"true\"^^xsd:boolean"}},
        Case{"matchAllNot", {"\"false\"^^xsd:boolean"}},
        Case{"matchAllEmpty", {"\"true\"^^xsd:boolean"}}, Case{"nodesMatching", {"ex:a", "ex:b"}},
        Case{"countBeforeDistinct", {"\"2\"^^xsd:integer"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VariablesTest, NamedVariablesAreVisibleBesideFocusNode) {
  ExprDoc doc("ex:v ex:expr [ shnex:var \"x\" ] . ex:f ex:expr [ shnex:var \"focusNode\" ] .");
  const ExprVariable variables[] = {
      {"x", doc.ex("one")}, {"x", doc.ex("two")}, {"focusNode", doc.ex("shadow")}};
  NodeExprContext context = doc.context(nullptr, variables);
  EXPECT_EQ(doc.eval_with(context, doc.expression("v"), doc.ex("focus")), Texts{"ex:one"});
  EXPECT_EQ(doc.eval_with(context, doc.expression("f"), doc.ex("focus")), Texts{"ex:focus"});
}

// Long inputs take the merge sort; its order must be the stable order of the keys, with the
// keyless nodes first ascending and last descending, like the insertion sort of short inputs.
TEST(OrderByTest, LongInputsSortStably) {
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
  std::vector<std::pair<int, int>> keyed;  // (key, node); key -1: none
  for (int i = 0; i < n; ++i) {
    int key = i % 7 == 3 ? -1 : (i * 13) % 5;
    keyed.push_back({key, i});
    if (key >= 0) rdf::str_append(doc_text, "ex:n", i, " ex:key ", key, " .\n");
  }
  ExprDoc doc(doc_text);
  auto expected = [&](bool descending) {
    std::vector<std::pair<int, int>> sorted = keyed;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
      if ((a.first < 0) != (b.first < 0)) return descending ? b.first < 0 : a.first < 0;
      return descending ? a.first > b.first : a.first < b.first;
    });
    Texts texts;
    for (const auto& [key, node] : sorted) texts.push_back(rdf::str_cat("ex:n", node));
    return texts;
  };
  EXPECT_EQ(doc.eval("sorted"), expected(false));
  EXPECT_EQ(doc.eval("sortedDesc"), expected(true));
}

TEST(OrderByTest, IncomparableKeysNeverBreakTheSort) {
  // Numbers, texts, IRIs and dates mixed: any order is acceptable, but every node comes out
  // once and the sort ends.
  std::string doc_text =
      "ex:mixed ex:expr [ shnex:orderBy [ shnex:pathValues ex:key ] ; shnex:nodes ( ";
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
  for (int i = 0; i < n; ++i)
    rdf::str_append(doc_text, "ex:n", i, " ex:key ", keys[(i * 5) % 7], " .\n");
  ExprDoc doc(doc_text);
  Texts result = doc.eval("mixed");
  ASSERT_EQ(result.size(), static_cast<size_t>(n));
  std::sort(result.begin(), result.end());
  EXPECT_EQ(std::unique(result.begin(), result.end()), result.end());
}

}  // namespace
}  // namespace shacl::testing
