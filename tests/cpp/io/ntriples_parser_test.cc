// N-Triples and N-Quads parsing: line structure, absolute IRIs, triple terms, errors.
#include <gtest/gtest.h>

#include "tests/cpp/io/collect.h"

namespace rdf::io {
namespace {

using testing::parse;
using testing::Syntax;

TEST(NTriplesParser, ReadsStatementsAndGraphNames) {
  // Accepted here: a VERSION line, a CRLF comment line, a trailing comment, a blank line and
  // spaces around ^^; an xsd:string literal prints in simple form and a triple term stays a term.
  auto nt = parse(Syntax::NTriples,
                  "VERSION \"1.2\"\n# comment\r\n<http://s> <http://p> \"a\"@en-US--rtl . # c\n"
                  "_:b <http://p> <<( _:b <http://q> \"1\"^^<http://t> )>> .\n\n"
                  "<http://s> <http://p> \"x\" ^^ <http://www.w3.org/2001/XMLSchema#string> .");
  ASSERT_FALSE(nt.error) << nt.error->message();
  EXPECT_EQ(nt.text(),
            "<http://s> <http://p> \"a\"@en-US--rtl\n"
            "_:b <http://p> <<( _:b <http://q> \"1\"^^<http://t> )>>\n"
            "<http://s> <http://p> \"x\"\n");
  // In N-Quads the fourth term is optional; a line without it gets no graph name, so text() prints
  // only three terms.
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
  // Columns are 1-based, and at end of input the column is one past the last character: the second
  // case is 32 characters long, so the message gives column 33; N-Triples also refuses a fourth
  // term, reported at its '<' in column 34.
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
  // Each case has exactly one fault, so both the presence of an error and its whole message are
  // checked.
  for (const auto& [doc, message] : cases) {
    auto parsed = parse(Syntax::NTriples, doc);
    ASSERT_TRUE(parsed.error) << doc;
    EXPECT_EQ(parsed.error->message(), message) << doc;
  }
}

// The lexer passes over plain bytes of IRIs and strings many at a time: a byte that ends
// or breaks the run, or is not ASCII, is met wherever it stands in a long text.
TEST(NTriplesParser, SpecialBytesAnywhereInLongIrisAndStrings) {
  const std::string iri_start = "<http://example.org/";
  // Padding lengths 0 through 39 move each special byte across a range of offsets inside the IRI
  // and the string.
  for (size_t k = 0; k < 40; ++k) {
    SCOPED_TRACE(k);
    const std::string pad(k, 'a');
    const std::string tail(20, 'z');
    // The expected column is the position of the bad byte: the 20 characters of iri_start plus k
    // padding bytes, plus one; for k = 3 that is column 24.
    const std::string column = "line 1, column " + std::to_string(iri_start.size() + k + 1) + ":";
    // Ten bytes, each of which must be reported at its own position in the IRI, not at the start
    // of the IRI.
    for (char bad : std::string_view(" <\"{}|^`\\\x01", 10)) {
      auto parsed =
          parse(Syntax::NTriples, iri_start + pad + bad + tail + "> <http://p> <http://o> .");
      // Printed as a number because some of these bytes are not printable.
      ASSERT_TRUE(parsed.error) << int{bad};
      EXPECT_TRUE(parsed.error->message().starts_with(column)) << parsed.error->message();
    }
    auto bad_utf8 =
        parse(Syntax::NTriples, iri_start + pad + "\xff" + tail + "> <http://p> <http://o> .");
    ASSERT_TRUE(bad_utf8.error);
    EXPECT_NE(bad_utf8.error->message().find("malformed UTF-8"), std::string::npos);
    // The same kind of check inside a string literal, where the byte pair must be reported as
    // malformed UTF-8.
    auto quoted_bad_utf8 =
        parse(Syntax::NTriples, "<http://s> <http://p> \"" + pad + "\xc3(" + tail + "\" .");
    ASSERT_TRUE(quoted_bad_utf8.error);
    EXPECT_NE(quoted_bad_utf8.error->message().find("malformed UTF-8"), std::string::npos);
    // A raw line feed inside a short string is rejected; only the presence of an error is checked.
    auto line_break =
        parse(Syntax::NTriples, "<http://s> <http://p> \"" + pad + "\n" + tail + "\" .");
    EXPECT_TRUE(line_break.error);

    // Two statements: the first has non-ASCII bytes in its IRI and the \t and \" escapes in its
    // string; the second has a string made only of padding, which is empty when k is 0.
    auto good = parse(Syntax::NTriples, iri_start + pad + "\xc3\xa9" + tail + "> <http://p> \"" +
                                            pad + "\\t\xc3\xa9\\\"" + tail +
                                            "\" .\n<http://s> <http://p> \"" + pad + "\" .");
    ASSERT_FALSE(good.error) << good.error->message();
    ASSERT_EQ(good.quads.size(), 2u);
    EXPECT_EQ(good.quads[0].subject.iri().text, "http://example.org/" + pad + "\xc3\xa9" + tail);
    // Escapes are decoded in the lexical form: \t becomes a tab and \" becomes a quote.
    EXPECT_EQ(good.quads[0].object.literal().lexical, pad + "\t\xc3\xa9\"" + tail);
    EXPECT_EQ(good.quads[1].object.literal().lexical, pad);
  }
}

TEST(NTriplesParser, StreamingMatchesWholeText) {
  std::string doc;
  const std::string padding(100, 'v');
  // There are 12000 lines of roughly 150 bytes each, about 1.8 MB, far more than one read from the
  // Reader.
  for (int i = 0; i < 12000; ++i) {
    doc += "<http://ex/s" + std::to_string(i) + "> <http://ex/p> \"" + padding + std::to_string(i) +
           "\" <http://g" + std::to_string(i % 3) + "> .\n";
  }
  // false means the bytes are taken as they are, not gunzipped.
  auto reader = Reader::from_bytes(doc, false);
  auto streamed = parse(Syntax::NQuads, reader);
  auto whole = parse(Syntax::NQuads, std::string_view(doc));
  ASSERT_FALSE(streamed.error || whole.error);
  EXPECT_EQ(streamed.quads.size(), 12000u);
  // Equal vectors mean the same statements in the same order.
  EXPECT_EQ(streamed.quads, whole.quads);
}

}  // namespace
}  // namespace rdf::io
