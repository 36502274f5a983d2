// The evaluator's order of forms: constants, sh:this, lists, sh:path, sh:filterShape, sh:union,
// sh:intersection, unsupported nodes and the depth limit.
#include "src/nodeexpr/eval.h"

#include <gtest/gtest.h>

#include "tests/cpp/nodeexpr/expr_fixture.h"

namespace shacl::testing {
namespace {

// The first line fixes the id order of the data nodes: focus < v1 < v2 < v3 < x < y < z.
constexpr std::string_view CORE_DOC = R"(
ex:order ex:of ( ex:focus ex:v1 ex:v2 ex:v3 ex:x ex:y ex:z ) .
ex:this ex:expr sh:this .
ex:iri ex:expr ex:a .
ex:iriWithParameters ex:expr ex:withCount .
ex:withCount shnex:count ( 1 2 ) .
ex:literal ex:expr "x"@en .
ex:emptyBlank ex:expr [] .
ex:list ex:expr ( ex:b ex:a ex:b [ shnex:count ( 1 2 3 ) ] sh:this ) .
ex:emptyList ex:expr () .
ex:path ex:expr [ sh:path ex:p ] .
ex:inversePath ex:expr [ sh:path [ sh:inversePath ex:p ] ] .
ex:pathFromNodes ex:expr [ sh:path ex:p ; sh:nodes ( ex:y ex:x ex:y ) ] .
ex:filterNoNodes ex:expr [ sh:filterShape ex:HasQ ] .
ex:filter ex:expr [ sh:filterShape ex:HasQ ; sh:nodes ( ex:y ex:x ex:z ex:x ) ] .
ex:union ex:expr [ sh:union ( ( ex:z ex:x ) ( ex:y ex:x ) ) ] .
ex:unionNotList ex:expr [ sh:union ex:x ] .
ex:intersection ex:expr [ sh:intersection ( ( ex:z ex:x ex:y ex:x ) ( ex:y ex:x ) ) ] .
ex:intersectionEmpty ex:expr [ sh:intersection () ] .
ex:intersectionOne ex:expr [ sh:intersection ( ( ex:z ex:x ex:z ) ) ] .
ex:unknown ex:expr [ ex:something 1 ] .
ex:brokenList ex:expr [ rdf:first ex:a ] .
ex:brokenListWithPath ex:expr [ rdf:first ex:a ; sh:path ex:p ] .
ex:selfList ex:expr _:self .
_:self rdf:first _:self ; rdf:rest rdf:nil .
ex:unionBeforeIntersection ex:expr [ sh:union ( ex:a ) ; sh:intersection ( ex:b ) ] .
ex:nodesOnly ex:expr [ shnex:nodes ( ex:a ) ] .

ex:HasQ sh:property [ sh:path ex:q ; sh:minCount 1 ] .

ex:focus ex:p ex:v2 , ex:v1 .
ex:x ex:p ex:v1 , ex:v3 ; ex:q 1 .
ex:y ex:p ex:v1 .
ex:z ex:q 2 .
)";

struct Case {
  const char* name;
  const char* focus;
  Texts expected;
};

class CoreFormsTest : public ::testing::TestWithParam<Case> {};

TEST_P(CoreFormsTest, Evaluates) {
  // Each row parses and compiles CORE_DOC afresh, so no evaluation can see state left by another
  // row.
  ExprDoc doc(CORE_DOC);
  const Case& c = GetParam();
  EXPECT_EQ(doc.eval(c.name, c.focus), c.expected);
}

// Worked rows: sh:path from ex:focus reads ex:v2 and ex:v1 and returns them ascending by id, v1
// first; filter keeps ex:x and ex:z, the nodes with ex:q, in input order with the repeat; union of
// (z x) and (y x) and intersection of (z x y x) with (y x) both come out ascending by id, each
// once. brokenListWithPath shows sh:path is tried before the list form, unionBeforeIntersection
// that sh:union wins over sh:intersection, and selfList, a list whose only member is itself,
// recurses until the depth limit. Rows are named by their expression.
INSTANTIATE_TEST_SUITE_P(
    Forms, CoreFormsTest,
    ::testing::Values(
        Case{"this", "focus", {"ex:focus"}}, Case{"iri", "focus", {"ex:a"}},
        // An IRI is a constant even when the shapes graph gives it parameters.
        Case{"iriWithParameters", "focus", {"ex:withCount"}},
        Case{"literal", "focus", {"\"x\"@en"}}, Case{"emptyBlank", "focus", {}},
        // Members in order, repeats kept, each member evaluated.
        Case{"list", "focus", {"ex:b", "ex:a", "ex:b", "\"3\"^^xsd:integer", "ex:focus"}},
        // The empty list is rdf:nil, an IRI, so a constant.
        Case{"emptyList", "focus", {"<http://www.w3.org/1999/02/22-rdf-syntax-ns#nil>"}},
        Case{"path", "focus", {"ex:v1", "ex:v2"}},
        Case{"inversePath", "v1", {"ex:focus", "ex:x", "ex:y"}},
        // The values of all start nodes, ascending by id, each once.
        Case{"pathFromNodes", "focus", {"ex:v1", "ex:v3"}},
        Case{"filterNoNodes",
             "focus",
             {"error: invalid shapes graph: sh:filterShape node expression needs sh:nodes"}},
        Case{"filter", "focus", {"ex:x", "ex:z", "ex:x"}},
        Case{"union", "focus", {"ex:x", "ex:y", "ex:z"}},
        Case{"unionNotList", "focus", {"error: invalid shapes graph: unsupported node expression"}},
        Case{"intersection", "focus", {"ex:x", "ex:y"}}, Case{"intersectionEmpty", "focus", {}},
        Case{"intersectionOne", "focus", {"ex:x", "ex:z"}},
        Case{"unknown", "focus", {"error: invalid shapes graph: unsupported node expression"}},
        Case{"brokenList", "focus", {"error: invalid shapes graph: unsupported node expression"}},
        Case{"brokenListWithPath", "focus", {"ex:v1", "ex:v2"}},
        Case{"selfList",
             "focus",
             {"error: invalid shapes graph: node expression nested too deeply"}},
        Case{"unionBeforeIntersection", "focus", {"ex:a"}},
        Case{"nodesOnly", "focus", {"error: invalid shapes graph: unsupported node expression"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A chain of `levels` expressions, each the single member of a list around the next, ending in
// sh:this; the top one is ex:chain.
std::string list_chain(int levels) {
  // The top triple points ex:chain at _:l0; for levels 3 the text links _:l0 to _:l1 and _:l1 to
  // _:l2, and _:l2 holds sh:this, so sh:this ends up at depth 3.
  std::string text = "ex:chain ex:expr _:l0 .\n";
  // Every link is a well-formed one-member list, so depth is the only thing that can make the
  // chain fail.
  for (int i = 0; i + 1 < levels; ++i)
    rdf::str_append(text, "_:l", i, " rdf:first _:l", i + 1, " ; rdf:rest rdf:nil .\n");
  rdf::str_append(text, "_:l", levels - 1, " rdf:first sh:this ; rdf:rest rdf:nil .\n");
  return text;
}

TEST(DepthTest, SixtyFiveLevelsEvaluateAndOneMoreFails) {
  // 64 lists and sh:this: the constant sits at depth 64.
  {
    // Evaluation starts at depth 0 with _:l0, so _:l63 sits at depth 63 and sh:this at 64, the
    // deepest depth accepted.
    ExprDoc doc(list_chain(64));
    EXPECT_EQ(doc.eval("chain"), Texts{"ex:focus"});
  }
  {
    // One more list puts sh:this at depth 65, and the whole chain gives the depth error rather
    // than a partial result.
    ExprDoc doc(list_chain(65));
    EXPECT_EQ(doc.eval("chain"),
              Texts{"error: invalid shapes graph: node expression nested too deeply"});
  }
}

// sh:this and a constant IRI need no recursion, so their failing at depth 65 shows the depth is
// checked before the form of the expression is chosen.
TEST(DepthTest, TheLimitComesBeforeEveryForm) {
  ExprDoc doc("ex:a ex:b ex:c .");
  NodeExprContext context = doc.context();
  for (TermId expr : {doc.vocabulary.sh_this, doc.ex("a")}) {
    // The depth is passed directly here: 64 is the last value that still evaluates.
    auto at_limit = eval_node_expr(expr, doc.ex("a"), context, doc.store, 64);
    EXPECT_TRUE(at_limit.has_value());
    auto beyond = eval_node_expr(expr, doc.ex("a"), context, doc.store, 65);
    ASSERT_FALSE(beyond.has_value());
    EXPECT_EQ(beyond.error(), Error::invalid_shapes("node expression nested too deeply"));
  }
}

// The context takes the data graph first and the shapes graph second; the expression node exists
// only in the shapes graph, and the single result ex:inData, absent from the shapes graph, shows
// sh:path reads the data graph.
TEST(ContextTest, ExpressionsComeFromTheShapesGraphAndPathsFromTheDataGraph) {
  ExprDoc doc("ex:e ex:expr [ sh:path ex:p ] . ex:focus ex:p ex:inShapes .");
  // Built from ids of doc.store, so ex:focus and ex:p here are the same terms the shapes graph
  // uses.
  std::vector<Triple> data_triples{{doc.ex("focus"), doc.ex("p"), doc.ex("inData")}};
  Graph data = build_graph(std::move(data_triples));
  NodeExprContext context{data, doc.graph,      doc.vocabulary,      doc.nx,
                          {},   &doc.shape_set, node_expr_shape_test};
  EXPECT_EQ(doc.eval_with(context, doc.expression("e"), doc.ex("focus")), Texts{"ex:inData"});
}

TEST(ContextTest, WithoutAShapeSetEveryShapeTestSucceeds) {
  ExprDoc doc(CORE_DOC);
  // With a null shape set and no shape test given, sh:filterShape keeps all four nodes, ex:y
  // included, although only ex:x and ex:z carry the ex:q that ex:HasQ requires.
  NodeExprContext context{doc.graph, doc.graph, doc.vocabulary, doc.nx, {}, nullptr};
  EXPECT_EQ(doc.eval_with(context, doc.expression("filter"), doc.ex("focus")),
            (Texts{"ex:y", "ex:x", "ex:z", "ex:x"}));
}

TEST(PathTest, PathErrorsAreReturned) {
  // Passing false skips shape compilation, which the literal path would fail; the path error then
  // comes back unchanged as the evaluation error.
  ExprDoc doc("ex:badPath ex:expr [ sh:path \"p\" ] .", false);
  EXPECT_EQ(doc.eval("badPath"),
            Texts{"error: invalid shapes graph: a literal is not a valid property path"});
}

// Only a term used as a subject has outgoing triples; the predicate and object of that same triple
// do not count.
TEST(HasOutgoingTest, SubjectsOnly) {
  ExprDoc doc("ex:s ex:p ex:o .");
  EXPECT_TRUE(has_outgoing(doc.ex("s"), doc.graph));
  EXPECT_FALSE(has_outgoing(doc.ex("o"), doc.graph));
  EXPECT_FALSE(has_outgoing(doc.ex("p"), doc.graph));
}

}  // namespace
}  // namespace shacl::testing
