// Evaluating property paths over a graph for batches of focus nodes.
#include <gtest/gtest.h>

#include <algorithm>

#include "src/path/path.h"
#include "tests/cpp/shapes/shapes_fixture.h"

namespace shacl {
namespace {

std::vector<PathPair> eval(const Path& path, const std::vector<PathPair>& inputs,
                           const Graph& graph) {
  std::vector<PathPair> out;
  eval_path(path, inputs, graph, false, out);
  return out;
}

std::vector<PathPair> sorted(std::vector<PathPair> pairs) {
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return pairs;
}

class PathEval : public ::testing::Test {
 protected:
  // a -p-> b -p-> a (a cycle), a -p-> x, a -q-> y, b -q-> c, c -p-> d, chain e1 -> e2 -> e3
  Loaded l = load_turtle(R"(
    ex:a ex:p ex:b . ex:b ex:p ex:a . ex:a ex:p ex:x . ex:a ex:q ex:y .
    ex:b ex:q ex:c . ex:c ex:p ex:d .
    ex:e1 ex:r ex:e2 . ex:e2 ex:r ex:e3 . ex:e3 ex:r ex:e4 .
  )");
  TermId id(const char* name) { return l.iri(name); }
  Path P(const char* name) { return Path::predicate(id(name)); }
};

TEST_F(PathEval, PredicateGroupsByNodeThenValueThenOrigin) {
  TermId a = id("ex:a"), b = id("ex:b"), x = id("ex:x");
  ASSERT_LT(b, x);
  // Values of a: b, x (ascending TermId); each for origins 0 and 1 in turn.
  EXPECT_EQ(eval(P("ex:p"), {{0, a}, {1, a}}, l.graph),
            (std::vector<PathPair>{{0, b}, {1, b}, {0, x}, {1, x}}));
  // Inverse walks from object to subject.
  EXPECT_EQ(eval(Path::inverse(P("ex:p")), {{3, a}}, l.graph), (std::vector<PathPair>{{3, b}}));
}

TEST_F(PathEval, NoInputsGiveNothing) {
  for (const Path& path :
       {P("ex:p"), Path::unary(PathKind::ZeroOrMore, P("ex:p")),
        Path::unary(PathKind::ZeroOrOne, P("ex:p")), Path::unary(PathKind::OneOrMore, P("ex:p")),
        Path::sequence({P("ex:p"), P("ex:q")})}) {
    EXPECT_TRUE(eval(path, {}, l.graph).empty());
  }
}

TEST_F(PathEval, SequencesAndTheirInverse) {
  TermId a = id("ex:a"), b = id("ex:b"), c = id("ex:c"), y = id("ex:y");
  Path pq = Path::sequence({P("ex:p"), P("ex:q")});
  // a -p-> b -q-> c; a -p-> x has no q-value.
  EXPECT_EQ(eval(pq, {{0, a}}, l.graph), (std::vector<PathPair>{{0, c}}));
  // The inverse follows q backwards first, then p backwards.
  EXPECT_EQ(eval(Path::inverse(pq), {{0, c}}, l.graph), (std::vector<PathPair>{{0, a}}));
  // A sequence whose last step reaches nothing appends nothing at all.
  EXPECT_TRUE(eval(Path::sequence({P("ex:q"), P("ex:q")}), {{0, a}, {1, b}}, l.graph).empty());
  (void)y;
}

TEST_F(PathEval, AlternativesKeepRepeats) {
  TermId a = id("ex:a"), b = id("ex:b"), x = id("ex:x"), y = id("ex:y");
  EXPECT_EQ(eval(Path::alternative({P("ex:p"), P("ex:p")}), {{0, a}}, l.graph),
            (std::vector<PathPair>{{0, b}, {0, x}, {0, b}, {0, x}}));
  EXPECT_EQ(
      sorted(eval(Path::alternative({P("ex:q"), Path::inverse(P("ex:p"))}), {{0, a}}, l.graph)),
      sorted({{0, y}, {0, b}}));
}

TEST_F(PathEval, ClosuresAreBreadthFirstAndStopOnCycles) {
  TermId a = id("ex:a"), b = id("ex:b"), x = id("ex:x");
  Path p = P("ex:p");
  // From b: a in one step, then b and x in the second (b through the cycle).
  EXPECT_EQ(eval(Path::unary(PathKind::OneOrMore, p), {{0, b}}, l.graph),
            (std::vector<PathPair>{{0, a}, {0, b}, {0, x}}));
  // Zero or more appends the start first; the repeat of b is left to the caller.
  EXPECT_EQ(eval(Path::unary(PathKind::ZeroOrMore, p), {{0, b}}, l.graph),
            (std::vector<PathPair>{{0, b}, {0, a}, {0, b}, {0, x}}));
  EXPECT_EQ(eval(Path::unary(PathKind::ZeroOrOne, p), {{0, b}}, l.graph),
            (std::vector<PathPair>{{0, b}, {0, a}}));
  // Two focus nodes keep their own closures.
  std::vector<PathPair> both = eval(Path::unary(PathKind::OneOrMore, p), {{0, a}, {1, x}}, l.graph);
  EXPECT_EQ(sorted(both), sorted({{0, a}, {0, b}, {0, x}}));
}

TEST_F(PathEval, ClosureOverAChainAppendsEachNodeOnce) {
  TermId e2 = id("ex:e2"), e3 = id("ex:e3"), e4 = id("ex:e4");
  EXPECT_EQ(eval(Path::unary(PathKind::OneOrMore, P("ex:r")), {{0, id("ex:e1")}}, l.graph),
            (std::vector<PathPair>{{0, e2}, {0, e3}, {0, e4}}));
  // Inverse of a closure walks the chain backwards.
  EXPECT_EQ(
      sorted(eval(Path::inverse(Path::unary(PathKind::OneOrMore, P("ex:r"))), {{0, e4}}, l.graph)),
      sorted({{0, id("ex:e1")}, {0, e2}, {0, e3}}));
}

TEST_F(PathEval, ClosureFunctionFromTheInputs) {
  std::vector<PathPair> out;
  std::vector<PathPair> inputs = {{0, id("ex:e1")}};
  eval_path_closure(P("ex:r"), inputs, l.graph, true, out);
  EXPECT_TRUE(out.empty());  // nothing points to e1
  eval_path_closure(P("ex:r"), std::vector<PathPair>{{0, id("ex:e3")}}, l.graph, true, out);
  EXPECT_EQ(out, (std::vector<PathPair>{{0, id("ex:e2")}, {0, id("ex:e1")}}));
}

}  // namespace
}  // namespace shacl
