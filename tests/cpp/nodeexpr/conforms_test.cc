// Shape tests in node expressions: node_conforms over compiled shapes, the shape-test seam of
// the context, early stops, and the bound on shape tests nested through node expressions.
#include <gtest/gtest.h>

#include "tests/cpp/nodeexpr/expr_fixture.h"

namespace shacl::testing {
namespace {

constexpr std::string_view SHAPES_DOC = R"(
ex:HasP sh:property [ sh:path ex:p ; sh:minCount 1 ] .
ex:InfoOnly sh:property [ sh:path ex:p ; sh:minCount 1 ; sh:severity sh:Info ] .
ex:WarningOnly sh:property [ sh:path ex:p ; sh:minCount 1 ; sh:severity sh:Warning ] .
ex:Off sh:property [ sh:path ex:p ; sh:minCount 1 ] ; sh:deactivated true .
ex:Nested sh:node ex:HasP .
ex:a ex:p 1 .
ex:b ex:q 1 .
)";

TEST(NodeConformsTest, ValidatesOneNodeAndAnyResultFails) {
  ExprDoc doc(SHAPES_DOC);
  struct Case {
    const char* node;
    const char* shape;
    bool conforms;
  };
  const Case cases[] = {
      {"a", "HasP", true},         {"b", "HasP", false},     {"b", "InfoOnly", false},
      {"b", "WarningOnly", false}, {"b", "Off", true},       {"b", "Nested", false},
      {"a", "Nested", true},       {"b", "NotAShape", true},
  };
  for (const Case& c : cases) {
    std::expected<bool, Error> result =
        node_conforms(doc.ex(c.node), doc.ex(c.shape), doc.graph, doc.graph, doc.shape_set,
                      doc.store, doc.vocabulary, doc.nx);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(*result, c.conforms) << c.node << " " << c.shape;
  }
  // A literal names no shape.
  TermId literal = intern_literal(doc.store, "x", "http://www.w3.org/2001/XMLSchema#string",
                                  std::nullopt, std::nullopt);
  EXPECT_EQ(node_conforms(doc.ex("b"), literal, doc.graph, doc.graph, doc.shape_set, doc.store,
                          doc.vocabulary, doc.nx),
            true);
}

TEST(NodeConformsTest, InternsTheNodeExpressionVocabularyAgainWithoutGrowingTheStore) {
  ExprDoc doc(SHAPES_DOC);
  uint32_t before = term_count(doc.store);
  ASSERT_TRUE(node_conforms(doc.ex("a"), doc.ex("HasP"), doc.graph, doc.graph, doc.shape_set,
                            doc.store, doc.vocabulary, doc.nx));
  EXPECT_EQ(term_count(doc.store), before);
}

TEST(NodeConformsTest, EachTestHasAFreshValidationContext) {
  // The recursion guard of the test's own context ends a self-referencing shape.
  ExprDoc doc(
      "ex:Self sh:node ex:Self ; sh:property [ sh:path ex:p ; sh:minCount 1 ] . ex:a ex:p 1 .");
  EXPECT_EQ(node_conforms(doc.ex("a"), doc.ex("Self"), doc.graph, doc.graph, doc.shape_set,
                          doc.store, doc.vocabulary, doc.nx),
            true);
}

TEST(NodeConformsTest, ValidationErrorsAreReturnedUnchanged) {
  // 49 shapes nested through sh:node pass the validation depth limit.
  std::string text = "ex:e ex:expr [ shnex:conformsToShape ( ex:a ex:S0 ) ] .\n";
  for (int i = 0; i < 48; ++i) rdf::str_append(text, "ex:S", i, " sh:node ex:S", i + 1, " .\n");
  text += "ex:S48 sh:class ex:C .\n";
  ExprDoc doc(text);
  Texts result = doc.eval("e");
  ASSERT_EQ(result.size(), 1u);
  EXPECT_TRUE(result[0].starts_with("error: recursion limit exceeded: shapes nested more than 48"))
      << result[0];
}

// The fake shape test: a node conforms to a shape when the data says (node ex:fits shape).
// Counts its calls.
int fake_calls = 0;
std::expected<bool, Error> fits(const NodeExprContext& context, TermId node, TermId shape,
                                TermStore& store) {
  ++fake_calls;
  std::optional<TermId> fits_iri = find_iri(store, "http://ex/fits");
  if (!fits_iri) return false;
  for (const Triple& t : objects_of(context.data_graph, node, *fits_iri)) {
    if (t.object == shape) return true;
  }
  return false;
}

constexpr std::string_view FAKE_DOC = R"(
ex:findFirst ex:expr [ shnex:findFirst ex:S ; shnex:nodes ( ex:n1 ex:n2 ex:n3 ex:n2 ) ] .
ex:matchAll ex:expr [ shnex:matchAll ex:S ; shnex:nodes ( ex:n2 ex:n1 ex:n3 ) ] .
ex:filterShape ex:expr [ shnex:filterShape ex:S ; shnex:nodes ( ex:n2 ex:n1 ex:n3 ex:n2 ) ] .
ex:shFilterShape ex:expr [ sh:filterShape ex:S ; sh:nodes ( ex:n2 ex:n1 ex:n3 ex:n2 ) ] .
ex:nodesMatching ex:expr [ shnex:nodesMatching ex:S ] .
ex:conforms ex:expr [ shnex:conformsToShape ( ( ex:n2 ex:n1 ) ( ex:S ex:T ) ) ] .
ex:n2 ex:fits ex:S .
ex:n3 ex:fits ex:S .
)";

TEST(ShapeTestSeamTest, FormsUseTheContextsShapeTestAndStopEarly) {
  ExprDoc doc(FAKE_DOC);
  struct Case {
    const char* name;
    Texts expected;
    int calls;
  };
  const Case cases[] = {
      {"findFirst", {"ex:n2"}, 2},
      {"matchAll", {"\"false\"^^xsd:boolean"}, 2},
      {"filterShape", {"ex:n2", "ex:n3", "ex:n2"}, 4},
      {"shFilterShape", {"ex:n2", "ex:n3", "ex:n2"}, 4},
      // Subjects and objects of the data graph, ascending: here ex:n2 before ex:n3.
      {"nodesMatching", {"ex:n2", "ex:n3"}, -1},
      // The first node and the first shape only.
      {"conforms", {"\"true\"^^xsd:boolean"}, 1},
  };
  for (const Case& c : cases) {
    fake_calls = 0;
    EXPECT_EQ(doc.eval(c.name, "focus", fits), c.expected) << c.name;
    if (c.calls >= 0) {
      EXPECT_EQ(fake_calls, c.calls) << c.name;
    }
  }
}

// A shape test that evaluates the expression the shape node names with ex:expr for the node
// and takes a non-empty result as conformance: a shape whose expression tests the shape again.
std::expected<bool, Error> evaluates_again(const NodeExprContext& context, TermId node,
                                           TermId shape, TermStore& store) {
  std::optional<TermId> expr_iri = find_iri(store, "http://ex/expr");
  std::optional<TermId> expr = first_object(context.shapes_graph, shape, *expr_iri);
  if (!expr) return true;
  std::expected<NodeList, Error> nodes = eval_node_expr(*expr, node, context, store, 0);
  if (!nodes) return std::unexpected(nodes.error());
  return !nodes->empty();
}

TEST(ShapeTestSeamTest, ShapeTestsNestedThroughExpressionsAreBounded) {
  ExprDoc doc("ex:Loop ex:expr [ shnex:filterShape ex:Loop ] .");
  std::vector<std::string> result = doc.eval("Loop", "focus", evaluates_again);
  EXPECT_EQ(result, Texts{"error: recursion limit exceeded: shape tests started from node "
                          "expressions nested more than 16 deep; a shape whose node expression "
                          "tests that shape again never ends"});
  // The bound counts active tests only: the next evaluation starts from nothing again.
  ExprDoc shallow("ex:Once ex:expr [ shnex:filterShape ex:Leaf ] .");
  EXPECT_EQ(shallow.eval("Once", "focus", evaluates_again), Texts{"ex:focus"});
}

}  // namespace
}  // namespace shacl::testing
