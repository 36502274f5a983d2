// Loading from text: interning order, graph merging, base refusal, error texts, scopes.
#include <gtest/gtest.h>

#include "src/load/loader.h"
#include "src/store/graph.h"
#include "tests/cpp/load/store_fixture.h"

namespace shacl {
namespace {

using testing::Loaded;

constexpr std::string_view BASE = "http://example.org/base";

// Each pair is a text that holds no statement (nothing, blank space, comments, prefix declarations
// only, or an empty JSON-LD array), so each parse must succeed and leave the triple list empty.
TEST(ParseText, EmptyDocumentsAppendNothing) {
  for (auto [text, format] :
       {std::pair{"", RdfFormat::Turtle},
        std::pair{"# only a comment\n@prefix ex: <http://ex/> .\nPREFIX a: <http://a/>",
                  RdfFormat::Turtle},
        std::pair{"", RdfFormat::NTriples}, std::pair{"# c\n\n", RdfFormat::NQuads},
        std::pair{"@prefix ex: <http://ex/> .", RdfFormat::TriG},
        std::pair{"@prefix ex: <http://ex/> . # c", RdfFormat::N3}, std::pair{"", RdfFormat::N3},
        std::pair{"", RdfFormat::RdfXml}, std::pair{" \n", RdfFormat::RdfXml},
        std::pair{"", RdfFormat::JsonLd}, std::pair{" \t\r\n", RdfFormat::JsonLd},
        std::pair{"[]", RdfFormat::JsonLd}}) {
    Loaded l;
    // The streamed text names the failing case, because several cases share a format.
    ASSERT_TRUE(parse_text(text, format, BASE, DATA_BLANK_SCOPE, l.store, l.triples).has_value())
        << text;
    EXPECT_TRUE(l.triples.empty());
  }
}

// Ids follow first appearance in the text: the enclosing triple is interned
// before the triples nested in its object.
TEST(ParseText, InterningOrderFollowsTheText) {
  Loaded l;
  // The blank node `[ :q "o" ]` gives a triple of its own, and it is appended between the two
  // triples whose subject is :s.
  ASSERT_TRUE(parse_text("@prefix : <http://ex/> . :s :p [ :q \"o\" ] , <<( :a :b :c )>> .",
                         RdfFormat::Turtle, BASE, DATA_BLANK_SCOPE, l.store, l.triples));
  ASSERT_EQ(l.triples.size(), 3u);
  // :s 233, :p 234, the blank node 235, :q 236, "o" 237, then :a :b :c and the triple term.
  EXPECT_EQ(l.triples[0], (Triple{233, 234, 235}));
  EXPECT_EQ(l.triples[1], (Triple{235, 236, 237}));
  // Worked ids: "o" took 237, so :a, :b and :c take 238, 239 and 240, and the triple term comes
  // after its parts at 241. The first new term gets 233 because the store already holds the
  // vocabulary that Loaded interns.
  EXPECT_EQ(l.triples[2], (Triple{233, 234, 241}));
  EXPECT_EQ(l.text(),
            "<http://ex/s> <http://ex/p> _:0_b0\n"
            "_:0_b0 <http://ex/q> \"o\"\n"
            "<http://ex/s> <http://ex/p> <<( <http://ex/a> <http://ex/b> <http://ex/c> )>>\n");
}

// Both texts hold one statement in two named graphs. The graph names are dropped, so the two
// loaded triples are equal. Both are kept in the list, and build_graph then counts them once.
TEST(ParseText, NamedGraphsMergeAndDuplicatesAreAppended) {
  for (auto [text, format] : {std::pair{"<http://s> <http://p> <http://o> <http://g1> .\n"
                                        "<http://s> <http://p> <http://o> <http://g2> .\n",
                                        RdfFormat::NQuads},
                              std::pair{"<http://g1> { <http://s> <http://p> <http://o> }\n"
                                        "GRAPH <http://g2> { <http://s> <http://p> <http://o> }",
                                        RdfFormat::TriG}}) {
    Loaded l;
    ASSERT_TRUE(parse_text(text, format, BASE, DATA_BLANK_SCOPE, l.store, l.triples));
    EXPECT_EQ(l.triples.size(), 2u);
    EXPECT_EQ(l.triples[0], l.triples[1]);
    EXPECT_EQ(triple_count(build_graph(l.triples)), 1u);
  }
}

// The same text is parsed into one store twice, first with the data scope and then with the shapes
// scope.
TEST(ParseText, BlankNodeScopes) {
  Loaded l;
  const char* doc = "_:x <http://p> _:x .";
  ASSERT_TRUE(parse_text(doc, RdfFormat::NTriples, BASE, DATA_BLANK_SCOPE, l.store, l.triples));
  ASSERT_TRUE(parse_text(doc, RdfFormat::NTriples, BASE, SHAPES_BLANK_SCOPE, l.store, l.triples));
  // Within one parse both `_:x` give one term.
  EXPECT_EQ(l.triples[0].subject, l.triples[0].object);
  // Across scopes the same label gives distinct terms, and the exported labels below show each
  // scope apart.
  EXPECT_NE(l.triples[0].subject, l.triples[1].subject);
  EXPECT_EQ(l.text(), "_:0_b0 <http://p> _:0_b0\n_:1_b1 <http://p> _:1_b1\n");
}

// A relative base is refused for every format, including N-Triples, before any statement is read,
// so nothing is appended.
TEST(ParseText, BaseIriIsCheckedBeforeReading) {
  for (RdfFormat format : {RdfFormat::Turtle, RdfFormat::NTriples, RdfFormat::NQuads,
                           RdfFormat::TriG, RdfFormat::RdfXml, RdfFormat::JsonLd, RdfFormat::N3}) {
    Loaded l;
    auto r = parse_text("<http://s> <http://p> <http://o> .", format, "relative/base",
                        DATA_BLANK_SCOPE, l.store, l.triples);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), Error::parse("invalid base IRI relative/base: no scheme"));
    EXPECT_TRUE(l.triples.empty());
  }
  Loaded l;
  EXPECT_EQ(parse_text("", RdfFormat::Turtle, "http://a b/", DATA_BLANK_SCOPE, l.store, l.triples)
                .error()
                .message,
            "invalid base IRI http://a b/: invalid character ' ' at 8");
}

// The third line uses the undeclared prefix ex:.
TEST(ParseText, SyntaxErrorKeepsEarlierStatements) {
  Loaded l;
  auto r = parse_text(
      "<http://s> <http://p> <http://o1> .\n<http://s> <http://p> <http://o2> .\n"
      "<http://s> <http://p> ex:o3 .\n",
      RdfFormat::Turtle, BASE, DATA_BLANK_SCOPE, l.store, l.triples);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(),
            Error::parse("http://example.org/base: line 3, column 23: undefined prefix 'ex:'"));
  // Reading stops at the error, but the two statements read before it stay appended.
  EXPECT_EQ(l.triples.size(), 2u);
}

}  // namespace
}  // namespace shacl
