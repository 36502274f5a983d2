// Reading property paths from a shapes graph: structure, limits and every message.
#include <gtest/gtest.h>

#include "src/path/path.h"
#include "src/store/term_export.h"
#include "tests/cpp/shapes/shapes_fixture.h"

namespace shacl {
namespace {

// Reads the sh:path value of ex:s.
std::expected<Path, Error> read(const Loaded& l) {
  // Only the first sh:path value of ex:s is read. It is parsed from depth 0, so the top path node
  // is level zero and the depth tests below count nesting from there.
  std::optional<TermId> node = first_object(l.graph, l.iri("ex:s"), l.vocabulary.sh_path);
  EXPECT_TRUE(node.has_value());
  return parse_path(*node, l.graph, l.store, l.vocabulary, 0);
}

TEST(PathParse, Structures) {
  Loaded l = load_turtle(R"(
    ex:s1 sh:path ex:p .
    ex:s2 sh:path ( ex:p ex:q ) .
    ex:s3 sh:path rdf:nil .
    ex:s4 sh:path [ sh:inversePath ex:p ] .
    ex:s5 sh:path [ sh:alternativePath ( ex:p [ sh:inversePath ex:q ] ) ] .
    ex:s6 sh:path [ sh:zeroOrMorePath ex:p ] .
    ex:s7 sh:path [ sh:oneOrMorePath ex:p ] .
    ex:s8 sh:path [ sh:zeroOrOnePath ( ex:p ex:q ) ] .
    ex:s9 sh:path [ sh:zeroOrMorePath ex:q ; sh:inversePath ex:p ] .
  )");
  // load_turtle has already interned these IRIs, so they compare equal to the ids the parser finds
  // in the graph.
  TermId p = l.iri("ex:p"), q = l.iri("ex:q");
  struct Case {
    const char* shape;
    Path expected;
  };
  // Each shape's parse is compared with a hand-built tree. ex:s3 shows that rdf:nil is read as a
  // plain predicate, not as an empty sequence. ex:s8 shows that a list under sh:zeroOrOnePath
  // becomes a sequence inside the unary path.
  const Case cases[] = {
      {"ex:s1", Path::predicate(p)},
      {"ex:s2", Path::sequence({Path::predicate(p), Path::predicate(q)})},
      {"ex:s3", Path::predicate(l.vocabulary.rdf_nil)},
      {"ex:s4", Path::inverse(Path::predicate(p))},
      {"ex:s5", Path::alternative({Path::predicate(p), Path::inverse(Path::predicate(q))})},
      {"ex:s6", Path::unary(PathKind::ZeroOrMore, Path::predicate(p))},
      {"ex:s7", Path::unary(PathKind::OneOrMore, Path::predicate(p))},
      {"ex:s8",
       Path::unary(PathKind::ZeroOrOne, Path::sequence({Path::predicate(p), Path::predicate(q)}))},
      // sh:inversePath is tried before sh:zeroOrMorePath.
      {"ex:s9", Path::inverse(Path::predicate(p))},
  };
  // ASSERT stops at the first shape that does not parse, so a later EXPECT_EQ never reads a
  // missing path. EXPECT_EQ compares the whole tree through Path equality.
  for (const Case& c : cases) {
    TermId node = *first_object(l.graph, l.iri(c.shape), l.vocabulary.sh_path);
    std::expected<Path, Error> path = parse_path(node, l.graph, l.store, l.vocabulary, 0);
    ASSERT_TRUE(path.has_value()) << c.shape << ": " << path.error().message;
    EXPECT_EQ(*path, c.expected) << c.shape;
  }
}

TEST(PathParse, EveryMessage) {
  struct Case {
    const char* turtle;
    const char* message;
  };
  // Each Turtle text must fail with exactly this message. The self-referencing _:x case shows that
  // a cycle in the graph ends at the depth limit rather than looping. An empty or broken list is
  // reported as an unusable blank node.
  const Case cases[] = {
      {"ex:s sh:path \"p\" .", "a literal is not a valid property path"},
      {"ex:s sh:path [] . [] ex:x 1 .", "blank node is not a valid property path"},
      {"ex:s sh:path [ ex:other ex:p ] .", "blank node is not a valid property path"},
      {"ex:s sh:path _:l . _:l rdf:first ex:p ; rdf:rest ex:broken .",
       "blank node is not a valid property path"},
      {"ex:s sh:path ( ex:p ) .", "a sequence path needs at least two steps"},
      {"ex:s sh:path [ sh:alternativePath ( ex:p ) ] .",
       "sh:alternativePath needs at least two alternatives"},
      {"ex:s sh:path [ sh:alternativePath ex:notAList ] .",
       "sh:alternativePath is not a well-formed list"},
      {"ex:s sh:path _:x . _:x sh:inversePath _:x .", "property path nested too deeply"},
      {"ex:s sh:path [ sh:zeroOrMorePath 3 ] .", "a literal is not a valid property path"},
      // The first failing member is reported; later members are not read.
      {"ex:s sh:path ( ex:p \"lit\" [] ) .", "a literal is not a valid property path"},
      {"ex:s sh:path ( ex:p [] \"lit\" ) .", "blank node is not a valid property path"},
  };
  // Each case loads its own graph, so no terms are shared between cases. Both the error kind and
  // the text must match.
  for (const Case& c : cases) {
    Loaded l = load_turtle(c.turtle);
    std::expected<Path, Error> path = read(l);
    ASSERT_FALSE(path.has_value()) << c.turtle;
    EXPECT_EQ(path.error(), Error::invalid_shapes(c.message)) << c.turtle;
  }
}

// `levels` nested sh:inversePath nodes below the top node, around ex:p.
std::string nested_inverses(int levels) {
  // Builds levels+1 blank nodes, each an sh:inversePath of the next, with the last pointing at
  // ex:p. For levels = 2 this gives n0→n1→n2→ex:p, which is three Inverse wrappers, so ex:p sits
  // at level 3.
  std::string turtle = "ex:s sh:path _:n0 .\n";
  for (int i = 0; i < levels; ++i) {
    turtle += rdf::str_cat("_:n", i, " sh:inversePath _:n", i + 1, " .\n");
  }
  turtle += rdf::str_cat("_:n", levels, " sh:inversePath ex:p .\n");
  return turtle;
}

TEST(PathParse, DepthLimitCountsLevelsBelowTheTop) {
  // n0 .. n63 and ex:p at level 64: accepted.
  Loaded ok = load_turtle(nested_inverses(63));
  std::expected<Path, Error> path = read(ok);
  ASSERT_TRUE(path.has_value()) << path.error().message;
  int depth = 0;
  // Counts Inverse wrappers from the top until a non-inverse node is reached. 63 chained lines
  // plus the final one give 64.
  for (const Path* p = &*path; p->kind == PathKind::Inverse; p = &p->inner()) ++depth;
  EXPECT_EQ(depth, 64);
  // One more level puts ex:p at level 65.
  Loaded deep = load_turtle(nested_inverses(64));
  EXPECT_EQ(read(deep).error(), Error::invalid_shapes("property path nested too deeply"));
  // A start depth counts too.
  TermId node = *first_object(ok.graph, ok.iri("ex:s"), ok.vocabulary.sh_path);
  // Starting at depth 1 moves ex:p from level 64 to 65, over the limit, even though the same graph
  // parses from depth 0.
  EXPECT_FALSE(parse_path(node, ok.graph, ok.store, ok.vocabulary, 1).has_value());
}

// 60 levels of alternatives whose two members are the same node: a DAG whose tree has
// 2^60 leaves.
std::string shared_alternatives(int levels) {
  // Each level's list names the next node twice, so the graph holds only levels+1 path nodes while
  // the expanded tree doubles per level. For example, 4 levels give 16 inverse leaves.
  std::string turtle = "ex:s sh:path _:p0 .\n";
  for (int i = 0; i < levels; ++i) {
    turtle += rdf::str_cat("_:p", i, " sh:alternativePath ( _:p", i + 1, " _:p", i + 1, " ) .\n");
  }
  turtle += rdf::str_cat("_:p", levels, " sh:inversePath ex:p .\n");
  return turtle;
}

TEST(PathParse, SharedStructureIsBoundedInSize) {
  Loaded l = load_turtle(shared_alternatives(60));
  // Fully expanding 60 levels would exceed 10000 steps, so the parser stops with a size error
  // instead of building the tree.
  std::expected<Path, Error> path = read(l);
  ASSERT_FALSE(path.has_value());
  // The blank path node is named by the shape that reaches it.
  EXPECT_EQ(path.error(), Error::invalid_shapes(
                              "property path sh:path of <http://ex/s> has more than 10000 steps"));
  // A few shared levels stay well below the bound and read in full.
  Loaded small = load_turtle(shared_alternatives(4));
  path = read(small);
  ASSERT_TRUE(path.has_value()) << path.error().message;
  // At 4 levels both alternatives expand to identical subtrees.
  EXPECT_EQ(path->kind, PathKind::Alternative);
  EXPECT_EQ(path->steps[0], path->steps[1]);
}

TEST(PathParse, MembersReadOneLevelDown) {
  Loaded l = load_turtle("ex:s ex:list ( ex:p \"x\" ) .");
  // The list holds ex:p and the literal "x", so the first member parses and the second does not.
  std::vector<TermId> members =
      *read_list(l.graph, *first_object(l.graph, l.iri("ex:s"), l.iri("ex:list")), l.vocabulary);
  std::expected<std::vector<Path>, Error> paths =
      parse_path_members(std::span(members).first(1), l.graph, l.store, l.vocabulary, 0);
  ASSERT_TRUE(paths.has_value());
  EXPECT_EQ(*paths, std::vector<Path>{Path::predicate(l.iri("ex:p"))});
  EXPECT_EQ(parse_path_members(members, l.graph, l.store, l.vocabulary, 0).error(),
            Error::invalid_shapes("a literal is not a valid property path"));
  // Members are read one level below the given depth, so depth 64 puts even ex:p at 65 and it is
  // rejected.
  EXPECT_EQ(parse_path_members(members, l.graph, l.store, l.vocabulary, 64).error(),
            Error::invalid_shapes("property path nested too deeply"));
}

}  // namespace
}  // namespace shacl
