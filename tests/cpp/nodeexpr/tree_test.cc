// Compiled node expressions: one tree for many roots, with shared and cyclic sub-expressions,
// nodes below the depth limit of one root reached higher from another, and errors of the shapes
// graph that surface only when an evaluation reaches them.
#include "src/nodeexpr/tree.h"

#include <gtest/gtest.h>

#include "tests/cpp/nodeexpr/expr_fixture.h"

namespace shacl::testing {
namespace {

// A chain of 70 lists around sh:this: ex:top names the head, ex:low the list 60 levels down.
std::string deep_chain() {
  std::string text = "ex:top ex:expr _:l0 .\nex:low ex:expr _:l60 .\n";
  for (int i = 0; i < 69; ++i)
    rdf::str_append(text, "_:l", i, " rdf:first _:l", i + 1, " ; rdf:rest rdf:nil .\n");
  rdf::str_append(text, "_:l69 rdf:first sh:this ; rdf:rest rdf:nil .\n");
  return text;
}

constexpr std::string_view ERRORS_DOC = R"ttl(
ex:shared ex:expr [ shnex:count ex:sub ] .
ex:twice ex:expr ( [ shnex:count ex:sub ] [ sh:path ex:p ] ) .
ex:sub ex:expr [ sh:path ex:p ] .
ex:cycle ex:expr _:c . _:c rdf:first _:c ; rdf:rest rdf:nil .
ex:quietBranches ex:expr [ shnex:if true ; shnex:then ex:ok ;
  shnex:else [ sh:path "bad" ] ] .
ex:loudBranch ex:expr [ shnex:if false ; shnex:then ex:ok ; shnex:else [ sh:path "bad" ] ] .
ex:quietSelect ex:expr [ shnex:if true ; shnex:then ex:ok ; shnex:else [ sh:select "SELECT" ] ] .
ex:loudSelect ex:expr [ shnex:if false ; shnex:then ex:ok ; shnex:else [ sh:select "SELECT" ] ] .
ex:inputFirst ex:expr [ sh:path "bad" ; sh:nodes [ ex:unknown 1 ] ] .
ex:badList ex:expr [ shnex:concat ex:notAList ; shnex:nodes [ ex:unknown 1 ] ] .
ex:focus ex:p ex:v .
)ttl";

// Every expression of the document evaluated through one tree that holds them all, and each
// compiled on its own per call: the same texts.
TEST(ExprTreeTest, OneTreeForAllRootsGivesWhatEachRootGivesAlone) {
  for (const std::string& text : {std::string(ERRORS_DOC), deep_chain()}) {
    ExprDoc doc(text, false);
    std::vector<TermId> roots;
    for (const Triple& t : doc.graph.spo) {
      if (t.predicate == doc.ex("expr")) roots.push_back(t.object);
    }
    ExprTreeBuilder builder(doc.graph, doc.store, doc.vocabulary);
    for (TermId root : roots) builder.add(root);
    const ExprTree tree = std::move(builder).finish();
    NodeExprContext compiled = doc.context();
    compiled.tree = &tree;
    for (TermId root : roots) {
      EXPECT_EQ(doc.eval_with(compiled, root, doc.ex("focus")),
                doc.eval_with(doc.context(), root, doc.ex("focus")))
          << ntriples_text(export_term(doc.store, root));
    }
  }
}

TEST(ExprTreeTest, NodesBelowTheLimitOfOneRootAreCompiledWhenReachedFromAnother) {
  ExprDoc doc(deep_chain(), false);
  ExprTreeBuilder builder(doc.graph, doc.store, doc.vocabulary);
  builder.add(doc.expression("top"));
  builder.add(doc.expression("low"));  // already compiled, 60 levels down from ex:top
  const ExprTree tree = std::move(builder).finish();
  NodeExprContext context = doc.context();
  context.tree = &tree;
  EXPECT_EQ(doc.eval_with(context, doc.expression("top"), doc.ex("focus")),
            Texts{"error: invalid shapes graph: node expression nested too deeply"});
  EXPECT_EQ(doc.eval_with(context, doc.expression("low"), doc.ex("focus")), Texts{"ex:focus"});
}

TEST(ExprTreeTest, ErrorsOfTheShapesGraphSurfaceWhenAnEvaluationReachesThem) {
  ExprDoc doc(ERRORS_DOC, false);
  const std::string bad_path =
      "error: invalid shapes graph: a literal is not a valid property path";
  EXPECT_EQ(doc.eval("quietBranches"), Texts{"ex:ok"});
  EXPECT_EQ(doc.eval("loudBranch"), Texts{bad_path});
  EXPECT_EQ(doc.eval("quietSelect"), Texts{"ex:ok"});
  ASSERT_EQ(doc.eval("loudSelect").size(), 1u);
  EXPECT_TRUE(doc.eval("loudSelect")[0].starts_with(
      "error: SPARQL error: query on <http://ex/expr>/shnex:else of <http://ex/loudSelect>: "))
      << doc.eval("loudSelect")[0];
  // The start nodes are evaluated before the path's error is given.
  EXPECT_EQ(doc.eval("inputFirst"),
            Texts{"error: invalid shapes graph: unsupported node expression"});
  // A malformed list fails before the input nodes are evaluated.
  EXPECT_EQ(doc.eval("badList"), Texts{"error: invalid shapes graph: shnex:concat needs a list"});
  EXPECT_EQ(doc.eval("cycle"),
            Texts{"error: invalid shapes graph: node expression nested too deeply"});
  EXPECT_EQ(doc.eval("twice"), (Texts{"\"1\"^^xsd:integer", "ex:v"}));
}

}  // namespace
}  // namespace shacl::testing
