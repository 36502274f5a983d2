// Turtle and TriG parsing: emission order, RDF 1.2 forms, directives, errors with positions,
// nesting limit, streaming.
#include <gtest/gtest.h>

#include <string>

#include "lib/io/turtle/writable.h"
#include "tests/cpp/io/collect.h"

namespace rdf::io {
namespace {

using testing::parse;
using testing::Syntax;

constexpr const char* PREFIXES = "@prefix : <http://ex/> .\n";

// Returns either the statements one per line or "ERROR " plus the message, so one string
// comparison checks both outcomes.
std::string turtle_text(const std::string& doc) {
  auto parsed = parse(Syntax::Turtle, std::string(PREFIXES) + doc);
  if (parsed.error) return "ERROR " + parsed.error->message();
  return parsed.text();
}

// Enclosing triple first, then the nested ones: terms come in order of first appearance.
TEST(TurtleParser, EmissionOrderPutsEnclosingTripleFirst) {
  // Blank nodes made by the parser print as _:-1, _:-2 and so on in the order they are made; the
  // object [ ] gets _:-1 before its inner triple is emitted.
  EXPECT_EQ(turtle_text(":s :p [ :q :o ] ."),
            "<http://ex/s> <http://ex/p> _:-1\n"
            "_:-1 <http://ex/q> <http://ex/o>\n");
  // A collection becomes rdf:first/rdf:rest cells; the blank node in the second cell gets _:-3,
  // and its triple comes before that cell's rdf:rest, while the last rest points at rdf:nil.
  EXPECT_EQ(turtle_text(":s :p ( :a [ :q :o ] ) ."),
            "<http://ex/s> <http://ex/p> _:-1\n"
            "_:-1 <http://www.w3.org/1999/02/22-rdf-syntax-ns#first> <http://ex/a>\n"
            "_:-1 <http://www.w3.org/1999/02/22-rdf-syntax-ns#rest> _:-2\n"
            "_:-2 <http://www.w3.org/1999/02/22-rdf-syntax-ns#first> _:-3\n"
            "_:-3 <http://ex/q> <http://ex/o>\n"
            "_:-2 <http://www.w3.org/1999/02/22-rdf-syntax-ns#rest> "
            "<http://www.w3.org/1999/02/22-rdf-syntax-ns#nil>\n");
  // A reified triple stands for its reifier :r; the inner one, which has no reifier, gets a fresh
  // blank node _:-1, and each reifier gets an rdf:reifies triple to its triple term.
  EXPECT_EQ(turtle_text(":s :p << :a :b << :c :d :e >> ~ :r >> ."),
            "<http://ex/s> <http://ex/p> <http://ex/r>\n"
            "<http://ex/r> <http://www.w3.org/1999/02/22-rdf-syntax-ns#reifies> "
            "<<( <http://ex/a> <http://ex/b> _:-1 )>>\n"
            "_:-1 <http://www.w3.org/1999/02/22-rdf-syntax-ns#reifies> "
            "<<( <http://ex/c> <http://ex/d> <http://ex/e> )>>\n");
  // An annotation with reifier :r emits the asserted triple first, then the rdf:reifies triple,
  // then the annotation's own triples, and finally the nested blank node's triple.
  EXPECT_EQ(turtle_text(":s :p :o ~ :r {| :q [ :x :y ] |} ."),
            "<http://ex/s> <http://ex/p> <http://ex/o>\n"
            "<http://ex/r> <http://www.w3.org/1999/02/22-rdf-syntax-ns#reifies> "
            "<<( <http://ex/s> <http://ex/p> <http://ex/o> )>>\n"
            "<http://ex/r> <http://ex/q> _:-1\n"
            "_:-1 <http://ex/x> <http://ex/y>\n");
  // In subject position the nested construct comes first in the text, and so do its triples.
  EXPECT_EQ(turtle_text("[ :q :o ] :p ( ) ."),
            "_:-1 <http://ex/q> <http://ex/o>\n"
            "_:-1 <http://ex/p> <http://www.w3.org/1999/02/22-rdf-syntax-ns#nil>\n");
}

TEST(TurtleParser, Rdf12FormsAndLiterals) {
  // The base direction after -- is kept, and so is the case of the language tag as written.
  EXPECT_EQ(turtle_text(":s :p <<( :a :b \"x\"@ar--rtl )>>, \"y\"@EN-gb--ltr ."),
            "<http://ex/s> <http://ex/p> <<( <http://ex/a> <http://ex/b> \"x\"@ar--rtl )>>\n"
            "<http://ex/s> <http://ex/p> \"y\"@EN-gb--ltr\n");
  // Lexical forms kept as written, ill-typed literals load, xsd:string is the simple form.
  EXPECT_EQ(turtle_text(":s :p \"01\"^^<http://www.w3.org/2001/XMLSchema#integer>, \"abc\"^^"
                        "<http://www.w3.org/2001/XMLSchema#integer>, +01.50, .5e-3, false, "
                        "\"s\"^^<http://www.w3.org/2001/XMLSchema#string> ."),
            "<http://ex/s> <http://ex/p> \"01\"^^<http://www.w3.org/2001/XMLSchema#integer>\n"
            "<http://ex/s> <http://ex/p> \"abc\"^^<http://www.w3.org/2001/XMLSchema#integer>\n"
            "<http://ex/s> <http://ex/p> \"+01.50\"^^<http://www.w3.org/2001/XMLSchema#decimal>\n"
            "<http://ex/s> <http://ex/p> \".5e-3\"^^<http://www.w3.org/2001/XMLSchema#double>\n"
            "<http://ex/s> <http://ex/p> \"false\"^^<http://www.w3.org/2001/XMLSchema#boolean>\n"
            "<http://ex/s> <http://ex/p> \"s\"\n");
  EXPECT_EQ(turtle_text(":s :p '''a''b\nc''', \"\\u00e9\\U0001F600\\t\" ."),
            "<http://ex/s> <http://ex/p> \"a''b\\nc\"\n"
            "<http://ex/s> <http://ex/p> \"\xC3\xA9\xF0\x9F\x98\x80\\t\"\n");
}

TEST(TurtleParser, DirectivesAndBase) {
  EXPECT_EQ(turtle_text("BASE <http://b/x/>\nPrefix p: <y#>\nVERSION \"1.2\"\n"
                        "<a> p:q <../c>, p:, prefix:a .\n@base <http://other/> . <d> a p:T ."),
            "ERROR line 5, column 21: undefined prefix 'prefix:'");
  EXPECT_EQ(turtle_text("BASE <http://b/x/>\nPrefix p: <y#>\nVERSION \"1.2\"\n"
                        "<a> p:q <../c>, p: .\n@base <http://other/> . <d> a p:T ."),
            "<http://b/x/a> <http://b/x/y#q> <http://b/c>\n"
            "<http://b/x/a> <http://b/x/y#q> <http://b/x/y#>\n"
            "<http://other/d> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> "
            "<http://b/x/y#T>\n");
  // Without a base, a relative IRI is an error.
  auto parsed = parse(Syntax::Turtle, "<a> <http://p> <http://o> .", "");
  // Passing an empty base turns off resolution, so the first relative IRI is an error.
  ASSERT_TRUE(parsed.error);
  EXPECT_EQ(parsed.error->message(), "line 1, column 1: relative IRI <a> without a base IRI");
  // A byte-order mark at the start is skipped.
  EXPECT_EQ(parse(Syntax::Turtle, "\xEF\xBB\xBF<http://s> <http://p> 1 .").quads.size(), 1u);
}

TEST(TurtleParser, ErrorsNameLineAndColumn) {
  // ":s :p :o" is 8 characters, so end of input is column 9. A raw space is reported at its own
  // column 16, but an escaped one is found only after decoding: the column then points at the
  // IRI's start (7), and "at 8" is the 0-based offset in the decoded IRI.
  const std::pair<const char*, const char*> cases[] = {
      {":s :p :o",
       "line 2, column 9: unexpected end of input, expected '.' at the end of the statement"},
      {":s :p :o ;\n :q", "line 3, column 4: unexpected end of input, expected an object"},
      {":s :p \"x\"@1a .", "line 2, column 10: expected a language tag after '@'"},
      {":s :p \"x\"@abcdefghi .", "line 2, column 11: invalid language tag 'abcdefghi'"},
      {":s :p \"x\"@en--up .",
       "line 2, column 15: invalid base direction 'up', expected ltr or rtl"},
      {":s :p <http://a b> .", "line 2, column 16: invalid character ' ' in IRI"},
      {":s :p <http://a\\u0020b> .",
       "line 2, column 7: invalid IRI <http://a b>: invalid character ' ' at 8"},
      {":s :p \"abc\n\" .", "line 2, column 11: line break in a string; use \\n or a long string"},
      {"é:s :p :o .", "line 2, column 1: undefined prefix 'é:'"},
      {":s :p \"x\"^^<http://www.w3.org/1999/02/22-rdf-syntax-ns#langString> .",
       "line 2, column 12: a literal typed <http://www.w3.org/1999/02/22-rdf-syntax-ns#langString> "
       "needs a language tag"},
      {"<<( :a :b :c )>> :p :o .", "line 2, column 1: a triple term cannot be a subject"},
      {":s :p \"\\q\" .", "line 2, column 8: invalid escape sequence \\'q'"},
      {":s :p \"a\" ",
       "line 2, column 11: unexpected end of input, expected '.' at the end of the statement"},
      {"@prefixx : <http://x/> .", "line 2, column 1: expected @prefix, @base or @version"},
  };
  for (const auto& [doc, message] : cases)
    EXPECT_EQ(turtle_text(doc), std::string("ERROR ") + message) << doc;
}

// Expanded prefixed names are checked as IRIs; names of plain characters after a
// namespace ending in '/', '#' or '?' cannot make an invalid IRI and skip the check.
TEST(TurtleParser, PrefixedNamesExpandToCheckedIris) {
  const std::pair<const char*, const char*> cases[] = {
      {"@prefix p: <http://ex.org:8080> . :s :p p:abc .",
       "ERROR line 2, column 41: invalid IRI <http://ex.org:8080abc>: invalid character 'a' at 18"},
      {"@prefix p: <http://[::1]> . :s :p p:x .",
       "ERROR line 2, column 35: invalid IRI <http://[::1]x>: invalid character 'x' at 12"},
      {"@prefix p: <http://ex/a#> . :s :p p:b\\#c .",
       "ERROR line 2, column 35: invalid IRI <http://ex/a#b#c>: invalid character '#' at 13"},
      {"@prefix p: <http://ex.org:8080/> . :s :p p:abc .",
       "<http://ex/s> <http://ex/p> <http://ex.org:8080/abc>\n"},
      {"@prefix p: <http://> . :s :p p:host-1.x_y .",
       "<http://ex/s> <http://ex/p> <http://host-1.x_y>\n"},
      {"@prefix p: <http://ex/#> . :s :p p:a.b, p:9. ",
       "<http://ex/s> <http://ex/p> <http://ex/#a.b>\n<http://ex/s> <http://ex/p> "
       "<http://ex/#9>\n"},
      {"@prefix p: <http://ex/?> . :s :p p:q-1 .",
       "<http://ex/s> <http://ex/p> <http://ex/?q-1>\n"},
      {"@prefix p: <urn:a:> . :s :p p:b .", "<http://ex/s> <http://ex/p> <urn:a:b>\n"},
      {"@prefix p: <http://ex/> . :s :p p:a:b%41 .",
       "<http://ex/s> <http://ex/p> <http://ex/a:b%41>\n"},
  };
  for (const auto& [doc, want] : cases) EXPECT_EQ(turtle_text(doc), want) << doc;
}

// A name whose prefix begins like, ends like or is the one used just before, or that
// follows a redefinition of that prefix, expands with its own namespace.
TEST(TurtleParser, PrefixedNamesAfterOneAnother) {
  // Besides correct expansion, an undeclared prefix pp or a bare p at end of input must fail at
  // the name's own start column, 38, rather than borrowing the previous name.
  const std::pair<const char*, const char*> cases[] = {
      {"@prefix p: <http://p/> . @prefix p2: <http://p2/> . p:a p2:b p:c .",
       "<http://p/a> <http://p2/b> <http://p/c>\n"},
      {"@prefix p2: <http://p2/> . @prefix p: <http://p/> . p2:a p:b p2:c .",
       "<http://p2/a> <http://p/b> <http://p2/c>\n"},
      {"@prefix p.q: <http://pq/> . @prefix p: <http://p/> . p:a p.q:b p:c, p.q:d .",
       "<http://p/a> <http://pq/b> <http://p/c>\n<http://p/a> <http://pq/b> <http://pq/d>\n"},
      {"@prefix p: <http://p/> . p:a p:b p: . @prefix p: <http://q/> . p:a :b p:c .",
       "<http://p/a> <http://p/b> <http://p/>\n<http://q/a> <http://ex/b> <http://q/c>\n"},
      {"@prefix p: <http://p/> . p:a :b p:c, pp:d .",
       "ERROR line 2, column 38: undefined prefix 'pp:'"},
      {"@prefix p: <http://p/> . p:a :b p:c, p",
       "ERROR line 2, column 38: expected ':' after "
       "the prefix 'p'"},
  };
  for (const auto& [doc, want] : cases) EXPECT_EQ(turtle_text(doc), want) << doc;
}

TEST(TurtleParser, NestingLimit) {
  struct Form {
    const char* open;
    const char* close;
  };
  // Five forms: a blank-node property list, a collection, a reified triple, a triple term and an
  // annotation; the annotation opener also carries the object :o it annotates.
  for (Form form : {Form{"[ :p ", " ]"}, Form{"( ", " )"}, Form{"<< :a :b ", " >>"},
                    Form{"<<( :a :b ", " )>>"}, Form{":o {| :p ", " |}"}}) {
    // Builds ":s :p ", then the opener the given number of times, then :o, then as many closers;
    // levels = 2 with the collection form gives ":s :p ( ( :o ) ) .".
    auto nested = [&](int levels) {
      std::string doc = ":s :p ";
      for (int i = 0; i < levels; ++i) doc += form.open;
      doc += ":o";
      for (int i = 0; i < levels; ++i) doc += form.close;
      return turtle_text(doc + " .");
    };
    // Exactly MAX_NESTING levels must parse, and one more must fail with the nesting message.
    EXPECT_FALSE(nested(MAX_NESTING).starts_with("ERROR")) << form.open;
    EXPECT_TRUE(nested(MAX_NESTING + 1).ends_with("nesting deeper than 1000 levels")) << form.open;
  }
}

TEST(TurtleParser, AnonymousLabelsCannotBeWritten) {
  // Every blank-node label the parser makes must fail is_blank_label; the written label b1 is left
  // out of the check.
  auto parsed = parse(Syntax::Turtle, "[] <http://p> [ <http://q> _:b1 ] .");
  ASSERT_FALSE(parsed.error);
  for (const RdfQuad& q : parsed.quads) {
    for (const RdfTerm* t : {&q.subject, &q.object}) {
      if (t->is_blank() && t->blank().label != "b1") {
        EXPECT_FALSE(is_blank_label(t->blank().label));
      }
    }
  }
}

TEST(TrigParser, GraphNamesReachTheSink) {
  // Statements outside braces and inside a bare { } block carry no graph name; :g and GRAPH _:g2
  // name their blocks, and [] as a graph name gets the fresh blank node _:-1.
  auto parsed = parse(Syntax::TriG,
                      "PREFIX : <http://ex/>\n:s :p :o .\n:g { :s :p :o1 . :s :p :o2 }\n"
                      "GRAPH _:g2 { :a :b :c }\n{ :d :e :f }\n[] { :x :y :z }");
  ASSERT_FALSE(parsed.error) << parsed.error->message();
  EXPECT_EQ(parsed.text(),
            "<http://ex/s> <http://ex/p> <http://ex/o>\n"
            "<http://ex/s> <http://ex/p> <http://ex/o1> <http://ex/g>\n"
            "<http://ex/s> <http://ex/p> <http://ex/o2> <http://ex/g>\n"
            "<http://ex/a> <http://ex/b> <http://ex/c> _:g2\n"
            "<http://ex/d> <http://ex/e> <http://ex/f>\n"
            "<http://ex/x> <http://ex/y> <http://ex/z> _:-1\n");
}

// The streaming form reads in blocks and drops consumed text; it must give the
// same statements and the same error position as the whole-text form.
// Blank-node labels, ASCII (read on a fast road) and not, with dots inside and at the end,
// ended by each kind of byte, and at the end of the input.
TEST(TurtleParser, BlankNodeLabels) {
  // A label may not start with '-' or '.', nor end with '.': in "_:a.. :o" the first dot ends the
  // statement, so the dot at column 11 has no subject; a final "_:a." at end of input is the label
  // a followed by the statement's dot.
  const std::pair<const char*, const char*> cases[] = {
      {":s :p _:a1 .", "<http://ex/s> <http://ex/p> _:a1\n"},
      {":s :p _:9_x-y .", "<http://ex/s> <http://ex/p> _:9_x-y\n"},
      {":s :p _:_a.b .", "<http://ex/s> <http://ex/p> _:_a.b\n"},
      {":s :p _:a.. :o .", "ERROR line 2, column 11: expected a subject, found '.'"},
      {":s :p _:a,_:b.", "<http://ex/s> <http://ex/p> _:a\n<http://ex/s> <http://ex/p> _:b\n"},
      {":s :p _:a;:q _:b.",
       "<http://ex/s> <http://ex/p> _:a\n<http://ex/s> <http://ex/q> _:b\n"},
      {":s :p (_:a)_:b.",
       "ERROR line 2, column 12: expected '.' at the end of the statement, found '_'"},
      {":s :p _:a\u00e9b .", "<http://ex/s> <http://ex/p> _:a\u00e9b\n"},
      {":s :p _:\u00e9 .", "<http://ex/s> <http://ex/p> _:\u00e9\n"},
      {":s :p _:a\u00b7 .", "<http://ex/s> <http://ex/p> _:a\u00b7\n"},
      {":s :p _:-a .", "ERROR line 2, column 9: invalid blank node label: unexpected '-'"},
      {":s :p _:.a .", "ERROR line 2, column 9: invalid blank node label: unexpected '.'"},
      {":s :p _:a",
       "ERROR line 2, column 10: unexpected end of input, expected '.' at the end of the statement"},
      {":s :p _:a.", "<http://ex/s> <http://ex/p> _:a\n"},
  };
  for (const auto& [doc, want] : cases) EXPECT_EQ(turtle_text(doc), want) << doc;
}

TEST(TurtleParser, StreamingMatchesWholeText) {
  std::string doc = "@prefix : <http://ex/> .\n";
  // Past the 1 MiB at which consumed text is dropped; long lines keep the statement count low.
  const std::string padding(400, 'x');
  for (int i = 0; i < 3000; ++i) {
    // Each line yields three statements: a string with a non-ASCII character, and a blank node
    // with one triple of its own; at about 440 bytes a line, the whole text is roughly 1.3 MB.
    doc += ":s" + std::to_string(i) + " :p \"é " + padding + std::to_string(i) + "\" ; :q [ :r " +
           std::to_string(i) + " ] .\n";
  }
  std::string bad = doc + ":tail :p \"é\" ; :q ) .\n";
  // Both Turtle and TriG read the same text, and each is checked in whole-text and streaming form.
  for (Syntax syntax : {Syntax::Turtle, Syntax::TriG}) {
    auto whole = parse(syntax, std::string_view(doc));
    auto reader = Reader::from_bytes(doc, false);
    auto streamed = parse(syntax, reader);
    ASSERT_FALSE(whole.error) << whole.error->message();
    ASSERT_FALSE(streamed.error) << streamed.error->message();
    EXPECT_EQ(whole.quads, streamed.quads);
    auto whole_bad = parse(syntax, std::string_view(bad));
    auto reader_bad = Reader::from_bytes(bad, false);
    auto streamed_bad = parse(syntax, reader_bad);
    ASSERT_TRUE(whole_bad.error && streamed_bad.error);
    EXPECT_EQ(whole_bad.error->message(), "line 3002, column 19: expected an object, found ')'");
    // The position stays apart from the detail, for callers that point into a text of their own.
    EXPECT_EQ(whole_bad.error->line, 3002u);
    EXPECT_EQ(whole_bad.error->column, 19u);
    EXPECT_EQ(whole_bad.error->detail, "expected an object, found ')'");
    // Streaming must report the same line and column as the whole-text parse, even after dropping
    // consumed text.
    EXPECT_EQ(streamed_bad.error->message(), whole_bad.error->message());
  }
}

TEST(TurtleParser, ReaderFailureIsAnIoError) {
  // The gzip failure comes from the reader, not from the syntax: io is set, the line is 0, and the
  // message has no position in front of it.
  auto reader = Reader::from_bytes("not gzip", true);
  auto parsed = parse(Syntax::Turtle, reader);
  ASSERT_TRUE(parsed.error);
  EXPECT_TRUE(parsed.error->io);
  EXPECT_EQ(parsed.error->line, 0u);
  EXPECT_EQ(parsed.error->message(), "corrupt gzip stream: incorrect header check");
}

}  // namespace
}  // namespace rdf::io
