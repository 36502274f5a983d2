// N-Triples text of terms: every literal escape and the term shapes.
#include "lib/term/ntriples_text.h"

#include <gtest/gtest.h>

namespace rdf {
namespace {

TEST(NtriplesTextTest, EveryEscapeOfTheLexicalForm) {
  struct Case {
    std::string_view in;
    const char* out;
  };
  // The input is a string_view so that a NUL byte can be part of it. Built from the literal "\0"
  // alone it would have length 0, hence {"\0", 1}.
  const Case cases[] = {
      {"\b", "\\b"},
      {"\t", "\\t"},
      {"\n", "\\n"},
      {"\f", "\\f"},
      {"\r", "\\r"},
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {{"\0", 1}, "\\u0000"},
      {"\x01", "\\u0001"},
      {"\x0B", "\\u000B"},
      {"\x1F", "\\u001F"},
      {"\x7F", "\\u007F"},
      {"\uFFFE", "\\uFFFE"},
      {"\xEF\xBF\xBF", "\\uFFFF"},
      // Unchanged: printable ASCII, single quotes, other non-ASCII, U+FFFD, U+FFFC.
      {"a b'c/<>", "a b'c/<>"},
      {"é€😀", "é€😀"},
      {"\uFFFD\uFFFC", "\uFFFD\uFFFC"},
      {"\xC2\x80", "\xC2\x80"},
      {"x\"y\\z\n", "x\\\"y\\\\z\\n"},
      {"", ""},
      // A truncated sequence at the end is copied as it is.
      {"\xEF\xBF", "\xEF\xBF"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_escaped_lexical(out, c.in);
    // The message gives the byte count because the input may be unprintable.
    EXPECT_EQ(out, c.out) << "input bytes: " << c.in.size();
  }
}

TEST(NtriplesTextTest, TermShapes) {
  // The space inside the IRI is kept; IRIs are printed between angle brackets without escaping.
  EXPECT_EQ(ntriples_text(make_iri("http://e/x y")), "<http://e/x y>");  // IRIs unchanged
  EXPECT_EQ(ntriples_text(make_blank("b1")), "_:b1");
  EXPECT_EQ(ntriples_text(make_simple_literal("a")), "\"a\"");
  // The xsd:string datatype is left out, so the text is the same as that of the simple literal.
  EXPECT_EQ(ntriples_text(make_typed_literal("a", std::string(XSD_STRING))), "\"a\"");
  EXPECT_EQ(ntriples_text(make_typed_literal("1.5", "http://www.w3.org/2001/XMLSchema#decimal")),
            "\"1.5\"^^<http://www.w3.org/2001/XMLSchema#decimal>");
  EXPECT_EQ(ntriples_text(make_lang_literal("a", "en-GB")), "\"a\"@en-GB");
  // The base direction follows the language tag after "--".
  EXPECT_EQ(ntriples_text(make_dir_literal("a", "en", Direction::Ltr)), "\"a\"@en--ltr");
  EXPECT_EQ(
      ntriples_text(make_triple(make_blank("s"), make_iri("p"), make_lang_literal("o", "de"))),
      "<<( _:s <p> \"o\"@de )>>");
  // A default-constructed triple term prints each of its three positions as the empty IRI "<>".
  EXPECT_EQ(ntriples_text(RdfTerm(TripleTerm{})), "<<( <> <> <> )>>");
}

}  // namespace
}  // namespace rdf
