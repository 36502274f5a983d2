// N-Triples and N-Quads parsing: line structure, absolute IRIs, triple terms, errors.
#include <gtest/gtest.h>

#include "tests/cpp/io/collect.h"

namespace rdf::io {
namespace {

using testing::parse;
using testing::Syntax;

TEST(NTriplesParser, ReadsStatementsAndGraphNames) {
  auto nt = parse(Syntax::NTriples,
                  "VERSION \"1.2\"\n# comment\r\n<http://s> <http://p> \"a\"@en-US--rtl . # c\n"
                  "_:b <http://p> <<( _:b <http://q> \"1\"^^<http://t> )>> .\n\n"
                  "<http://s> <http://p> \"x\" ^^ <http://www.w3.org/2001/XMLSchema#string> .");
  ASSERT_FALSE(nt.error) << nt.error->message();
  EXPECT_EQ(nt.text(),
            "<http://s> <http://p> \"a\"@en-US--rtl\n"
            "_:b <http://p> <<( _:b <http://q> \"1\"^^<http://t> )>>\n"
            "<http://s> <http://p> \"x\"\n");
  auto nq = parse(Syntax::NQuads,
                  "<http://s> <http://p> <http://o> <http://g> .\n"
                  "<http://s> <http://p> <http://o> _:g .\n"
                  "<http://s> <http://p> <http://o> .\n");
  ASSERT_FALSE(nq.error);
  EXPECT_EQ(nq.text(),
            "<http://s> <http://p> <http://o> <http://g>\n"
            "<http://s> <http://p> <http://o> _:g\n"
            "<http://s> <http://p> <http://o>\n");
}

TEST(NTriplesParser, Errors) {
  const std::pair<const char*, const char*> cases[] = {
      {"<s> <http://p> <http://o> .", "line 1, column 1: invalid IRI <s>: no scheme"},
      {"<http://s> <http://p> <http://o>",
       "line 1, column 33: unexpected end of input, expected '.'"},
      {"<http://s> <http://p>\n<http://o> .",
       "line 1, column 22: expected an IRI, a blank node, a literal or a triple term as object, "
       "found U+000A"},
      {"<http://s> <http://p> <http://o> . <http://s> <http://p> <http://o> .",
       "line 1, column 36: expected the end of the line, found '<'"},
      {"<http://s> <http://p> 'x' .",
       "line 1, column 23: expected an IRI, a blank node, a literal or a triple term as object, "
       "found '''"},
      {"_:a.b. <http://p> <http://o> .",
       "line 1, column 6: expected an IRI as predicate, found '.'"},
      {"<http://s> <http://p> \"\xff\" .", "line 1, column 24: malformed UTF-8"},
      {"<http://s> <http://p> <http://o> <http://g> .",
       "line 1, column 34: expected '.', found '<'"},
  };
  for (const auto& [doc, message] : cases) {
    auto parsed = parse(Syntax::NTriples, doc);
    ASSERT_TRUE(parsed.error) << doc;
    EXPECT_EQ(parsed.error->message(), message) << doc;
  }
}

TEST(NTriplesParser, StreamingMatchesWholeText) {
  std::string doc;
  const std::string padding(100, 'v');
  for (int i = 0; i < 12000; ++i) {
    doc += "<http://ex/s" + std::to_string(i) + "> <http://ex/p> \"" + padding + std::to_string(i) +
           "\" <http://g" + std::to_string(i % 3) + "> .\n";
  }
  auto reader = Reader::from_bytes(doc, false);
  auto streamed = parse(Syntax::NQuads, reader);
  auto whole = parse(Syntax::NQuads, std::string_view(doc));
  ASSERT_FALSE(streamed.error || whole.error);
  EXPECT_EQ(streamed.quads.size(), 12000u);
  EXPECT_EQ(streamed.quads, whole.quads);
}

}  // namespace
}  // namespace rdf::io
