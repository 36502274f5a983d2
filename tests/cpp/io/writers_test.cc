// Writers: exact N-Triples lines, Turtle grouping and short forms, refusals, and round trips
// through our own parsers with triple terms, directional literals and blank nodes.
#include "lib/io/turtle/writers.h"

#include <gtest/gtest.h>

#include "lib/io/jsonld/jsonld_writer.h"
#include "lib/io/rdfxml/rdfxml_writer.h"
#include "lib/term/text_graph.h"
#include "tests/cpp/io/collect.h"

namespace rdf::io {
namespace {

using testing::parse;
using testing::Syntax;

const std::vector<Prefix> PREFIXES = {{"sh", "http://www.w3.org/ns/shacl#"},
                                      {"ex", "http://ex/"},
                                      {"xsd", "http://www.w3.org/2001/XMLSchema#"}};

std::vector<RdfTriple> sample() {
  auto tt = make_triple(make_blank("0_b7"), make_iri("http://ex/p"),
                        make_triple(make_iri("http://ex/a"), make_iri("http://ex/b"),
                                    make_dir_literal("x", "ar", Direction::Rtl)));
  return {
      {make_iri("http://ex/s"), make_iri("http://www.w3.org/1999/02/22-rdf-syntax-ns#type"),
       make_iri("http://www.w3.org/ns/shacl#ValidationReport")},
      {make_iri("http://ex/s"), make_iri("http://ex/p"),
       make_typed_literal("5", "http://www.w3.org/2001/XMLSchema#integer")},
      {make_iri("http://ex/s"), make_iri("http://ex/p"),
       make_typed_literal("05.", "http://www.w3.org/2001/XMLSchema#decimal")},
      {make_iri("http://ex/s"), make_iri("http://ex/q"), make_simple_literal("line\n\"quoted\"\\")},
      {make_blank("r1_p0"), make_iri("http://ex/p"), tt},
      {make_blank("r1_p0"), make_iri("http://ex/p"), make_lang_literal("chat", "EN-gb")},
      {make_blank("r1_p0"), make_iri("http://ex/x"),
       make_typed_literal("true", "http://www.w3.org/2001/XMLSchema#boolean")},
      {make_iri("http://other/o#x"), make_iri("http://ex/p"),
       make_typed_literal("1e3", "http://www.w3.org/2001/XMLSchema#double")},
  };
}

TEST(Writers, NTriplesLinesAndTurtleLayout) {
  auto triples = sample();
  auto nt = write_ntriples(std::span(triples).subspan(3, 2), PREFIXES);
  ASSERT_TRUE(nt.has_value());
  EXPECT_EQ(*nt,
            "<http://ex/s> <http://ex/q> \"line\\n\\\"quoted\\\"\\\\\" .\n"
            "_:r1_p0 <http://ex/p> <<( _:0_b7 <http://ex/p> <<( <http://ex/a> <http://ex/b> "
            "\"x\"@ar--rtl )>> )>> .\n");
  EXPECT_EQ(write_nquads(std::span(triples).subspan(3, 2), {}).value(), *nt);
  auto ttl = write_turtle(triples, PREFIXES);
  ASSERT_TRUE(ttl.has_value()) << ttl.error().message();
  EXPECT_EQ(*ttl,
            "@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
            "@prefix ex: <http://ex/> .\n"
            "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
            "\n"
            "ex:s a sh:ValidationReport ;\n"
            "    ex:p 5,\n"
            "        \"05.\"^^xsd:decimal ;\n"
            "    ex:q \"line\\n\\\"quoted\\\"\\\\\" .\n"
            "_:r1_p0 ex:p <<( _:0_b7 <http://ex/p> <<( <http://ex/a> <http://ex/b> \"x\"@ar--rtl "
            ")>> )>>,\n"
            "        \"chat\"@EN-gb ;\n"
            "    ex:x true .\n"
            "<http://other/o#x> ex:p 1e3 .\n");
  EXPECT_EQ(write_trig(triples, PREFIXES).value(), *ttl);
  EXPECT_EQ(write_turtle({}, {}).value(), "");
  EXPECT_EQ(write_ntriples({}, {}).value(), "");
}

TEST(Writers, RoundTripThroughOurParsers) {
  auto triples = sample();
  for (auto [writer, syntax] :
       {std::pair{&write_ntriples, Syntax::NTriples}, std::pair{&write_nquads, Syntax::NQuads},
        std::pair{&write_turtle, Syntax::Turtle}, std::pair{&write_trig, Syntax::TriG}}) {
    auto text = writer(triples, PREFIXES);
    ASSERT_TRUE(text.has_value());
    auto back = parse(syntax, *text);
    ASSERT_FALSE(back.error) << back.error->message() << "\n" << *text;
    // Labels are kept as given, so the graphs are equal, not only isomorphic.
    EXPECT_EQ(back.triples(), triples) << *text;
  }
}

// A TextGraph hands its triples out one at a time, each read back from its texts: every writer
// writes the same document from it as from the same triples held whole, and the document fills
// its text exactly (it was measured before it was written).
TEST(Writers, SameTextFromATextGraph) {
  std::vector<RdfTriple> plain;
  for (const RdfTriple& t : sample()) {
    if (!t.object.is_triple()) plain.push_back(t);
  }
  for (const std::vector<RdfTriple>& triples : {sample(), plain}) {
    RdfGraph graph;
    for (const RdfTriple& t : triples) graph.insert(t);
    const TextGraph text_graph = rdf::text_graph(graph);
    std::vector<RdfTriple> whole;
    for (size_t i = 0; i < text_graph.size(); ++i) whole.push_back(text_graph.triple(i));
    for (auto writer : {&write_ntriples, &write_nquads, &write_turtle, &write_trig, &write_rdfxml,
                        &write_jsonld}) {
      const WriteResult from_text = writer(text_graph, PREFIXES);
      const WriteResult from_whole = writer(whole, PREFIXES);
      EXPECT_EQ(from_text, from_whole);
      if (from_text) {
        EXPECT_EQ(from_text->capacity(), from_text->size());
      }
    }
  }
}

TEST(Writers, Refusals) {
  std::vector<RdfTriple> bad_iri = {
      {make_iri("http://ex/a b"), make_iri("http://ex/p"), make_iri("http://ex/o")}};
  std::vector<RdfTriple> bad_label = {
      {make_blank("-1"), make_iri("http://ex/p"), make_iri("http://ex/o")}};
  // A refusal has no position: its message is the detail alone.
  EXPECT_EQ(write_ntriples(bad_iri, {}).error(),
            Error{.detail = "the IRI <http://ex/a b> cannot be written in N-Triples: invalid "
                            "character ' ' at 11"});
  // Turtle would resolve dot segments away on reading; N-Triples keeps them.
  std::vector<RdfTriple> dots = {
      {make_iri("http://ex/a/../b"), make_iri("http://ex/p"), make_iri("http://ex/o")}};
  EXPECT_EQ(write_turtle(dots, {}).error().message(),
            "the IRI <http://ex/a/../b> cannot be written in Turtle: reading it back would remove "
            "its dot segments");
  EXPECT_EQ(write_ntriples(dots, {}).value(), "<http://ex/a/../b> <http://ex/p> <http://ex/o> .\n");
  std::vector<RdfTriple> relative = {
      {make_iri("x"), make_iri("http://ex/p"), make_iri("http://ex/o")}};
  EXPECT_EQ(write_nquads(relative, {}).error().message(),
            "the IRI <x> cannot be written in N-Quads: no scheme");
  EXPECT_EQ(write_turtle(bad_label, {}).error().message(),
            "the blank node label '-1' cannot be written in Turtle");
  EXPECT_EQ(write_turtle({}, std::vector<Prefix>{{"ex", "relative/"}}).error().message(),
            "bad prefix ex: no scheme");
  EXPECT_EQ(write_turtle({}, std::vector<Prefix>{{"1x", "http://x/"}}).error().message(),
            "bad prefix 1x: invalid prefix name");
}

// A TextGraph's terms are checked once each: the refusal is the one the triples held whole get,
// whether the term comes first or after good triples that share its other terms, and a term
// that one writer refuses is still refused by the next.
TEST(Writers, RefusalsFromATextGraph) {
  const RdfTerm p = make_iri("http://ex/p"), o = make_iri("http://ex/o");
  const std::vector<std::vector<RdfTriple>> cases = {
      {{make_iri("http://ex/a b"), p, o}},
      {{make_iri("http://ex/a"), p, o}, {make_iri("http://ex/a"), p, make_iri("http://ex/a/../b")}},
      {{make_iri("http://ex/a"), p, o}, {make_iri("http://ex/b"), p, o}, {make_blank("-1"), p, o}},
      {{make_iri("http://ex/a"), p, o}, {make_iri("http://ex/a"), make_iri("x"), o}},
  };
  for (const std::vector<RdfTriple>& triples : cases) {
    RdfGraph graph;
    for (const RdfTriple& t : triples) graph.insert(t);
    const TextGraph text = text_graph(graph);
    std::vector<RdfTriple> whole;
    for (size_t i = 0; i < text.size(); ++i) whole.push_back(text.triple(i));
    for (auto writer : {&write_ntriples, &write_nquads, &write_turtle, &write_trig}) {
      const WriteResult from_text = writer(text, PREFIXES);
      EXPECT_FALSE(from_text.has_value() && writer != &write_ntriples && writer != &write_nquads);
      EXPECT_EQ(from_text, writer(whole, PREFIXES)) << triples.size();
    }
  }
}

// RDF/XML and JSON-LD make each term of a TextGraph once and write the graph from those forms:
// the document or refusal is the one the same triples held whole get, for graphs of every kind
// of term those writers treat apart.
TEST(Writers, RdfXmlAndJsonLdSameTextFromATextGraph) {
  const std::string rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
  const RdfTerm p = make_iri("http://ex/p"), q = make_iri("http://ex/ns/q"),
                s = make_iri("http://ex/s"), o = make_iri("http://ex/o");
  const RdfTerm b1 = make_blank("b1"), b2 = make_blank("b2");
  // Whether RDF/XML and JSON-LD write the graph (else they refuse it).
  struct Case {
    std::string name;
    std::vector<RdfTriple> triples;
    bool rdfxml;
    bool jsonld;
  };
  const std::vector<Case> cases = {
      {"list",
       {{s, p, b1},
        {b1, make_iri(rdf + "first"), make_simple_literal("a")},
        {b1, make_iri(rdf + "rest"), b2},
        {b2, make_iri(rdf + "first"),
         make_typed_literal("2", "http://www.w3.org/2001/XMLSchema#integer")},
        {b2, make_iri(rdf + "rest"), make_iri(rdf + "nil")}}, true, true},
      {"languages and directions",
       {{s, p, make_lang_literal("chat", "en-GB")},
        {s, p, make_dir_literal("x", "ar", Direction::Rtl)},
        {s, q, make_dir_literal("y", "en", Direction::Ltr)},
        {o, q, make_lang_literal("chat", "en-GB")}}, true, true},
      {"triple terms",
       {{s, p, make_triple(s, q, make_triple(b1, p, make_lang_literal("z", "de")))},
        {b1, q, make_triple(s, q, o)},
        {b2, q, make_triple(s, q, o)}}, true, false},
      {"blank labels that are no XML names",
       {{make_blank("0_b7"), p, make_blank("_x")},
        {make_blank("a.b-c"), p, make_blank("0_b7")},
        {make_blank("x\u00e9"), p, make_blank("a.b-c")}}, true, true},
      {"IRIs and texts that need escapes",
       {{make_iri("http://ex/a&b"), p, make_iri("http://ex/it's")},
        {make_iri("http://ex/a&b"), make_iri("http://ex/a&p"), make_simple_literal("<&>\r\n\t\"")},
        {make_iri("http://ex/\u00e9t\u00e9"), q, make_typed_literal("x", "http://ex/t&y")},
        {make_iri("http://ex/a%20b"), q, make_lang_literal("a\"\\b", "en")}}, true, true},
      {"a relative IRI", {{make_iri("x"), p, make_iri("y/../z")}}, false, true},
      {"odd IRIs",
       {{make_iri("mailto:a@b"), p, make_iri("urn:x:1")}, {make_iri("urn:x:1"), p, s}},
       true,
       true},
      {"dot segments", {{s, p, o}, {make_iri("http://ex/a/../b"), p, o}}, false, true},
      {"dot segments in a datatype",
       {{s, p, make_typed_literal("1", "http://ex/./t")}},
       false,
       true},
      {"a character XML cannot carry",
       {{s, p, o}, {s, q, make_simple_literal("a\x01")}},
       false,
       true},
      {"a character XML cannot carry in an IRI",
       {{s, p, make_iri("http://ex/\x7f\x01")}},
       false,
       true},
      {"a character XML cannot carry in a language",
       {{s, p, make_lang_literal("a", "e\x01")}},
       false,
       true},
      {"a predicate with no XML name", {{s, p, o}, {s, make_iri("http://ex/1"), o}}, false, true},
      {"a reserved predicate", {{s, make_iri(rdf + "li"), o}}, false, true},
      {"a literal subject", {{s, p, o}, {make_simple_literal("s"), p, o}}, false, false},
      {"a triple-term subject", {{make_triple(s, p, o), q, o}}, false, false},
      {"a triple term whose subject is one",
       {{s, q, make_triple(make_triple(s, p, o), p, o)}},
       false,
       false},
      {"a literal predicate", {{s, make_simple_literal("p"), o}}, false, false},
  };
  for (const auto& [name, triples, rdfxml_writes, jsonld_writes] : cases) {
    RdfGraph graph;
    for (const RdfTriple& t : triples) graph.insert(t);
    const TextGraph text = text_graph(graph);
    std::vector<RdfTriple> whole;
    for (size_t i = 0; i < text.size(); ++i) whole.push_back(text.triple(i));
    for (auto writer : {&write_rdfxml, &write_jsonld}) {
      const WriteResult from_text = writer(text, PREFIXES);
      EXPECT_EQ(from_text, writer(whole, PREFIXES)) << name;
      EXPECT_EQ(from_text.has_value(), writer == &write_rdfxml ? rdfxml_writes : jsonld_writes)
          << name;
      if (from_text) {
        EXPECT_EQ(from_text->capacity(), from_text->size()) << name;
      }
    }
  }
}

// A TextGraph whose triples are not in line order (a subject's predicates descending, or one
// coming back after another) is written as the same triples held whole in that order are.
TEST(Writers, RdfXmlAndJsonLdSameTextFromATextGraphInAnyOrder) {
  TextGraph graph;
  auto id = [&](std::string_view text) { return graph.texts.intern(text); };
  const uint32_t s = id("<http://ex/s>"), o = id("_:o"), p = id("<http://ex/p>"),
                 q = id("<http://ex/q>"), a = id("\"a\""), b = id("\"b\"@en");
  const std::vector<std::vector<TextTriple>> orders = {
      {{s, q, a}, {s, p, b}, {s, q, b}, {o, p, a}},  // q, p, q: gathered by predicate
      {{s, q, a}, {s, q, b}, {s, p, o}, {o, q, s}},  // descending, each consecutive
      {{s, p, a}, {o, p, a}, {s, p, b}},             // s, o, s: two node objects for s
  };
  for (const std::vector<TextTriple>& triples : orders) {
    graph.triples = triples;
    std::vector<RdfTriple> whole;
    for (size_t i = 0; i < graph.size(); ++i) whole.push_back(graph.triple(i));
    for (auto writer : {&write_rdfxml, &write_jsonld}) {
      const WriteResult from_text = writer(graph, PREFIXES);
      ASSERT_TRUE(from_text.has_value()) << from_text.error().message();
      EXPECT_EQ(from_text, writer(whole, PREFIXES)) << *from_text;
    }
  }
}

// A graph of many triples is measured in chunks and, with several CPUs, its chunks written at
// once: the text is the one the triples held whole give, whether a subject's triples (one with
// more triples than a chunk holds) fall across a chunk's edge or not; a refusal far into the
// graph is the same refusal.
TEST(Writers, RdfXmlAndJsonLdSameTextFromALargeTextGraph) {
  const RdfTerm p = make_iri("http://ex/p"), q = make_iri("http://ex/ns/q"),
                report = make_blank("report");
  RdfGraph graph;
  for (int i = 0; i < 12000; ++i) {
    const RdfTerm s = make_iri("http://ex/s" + std::to_string(i));
    graph.insert({s, p, make_lang_literal("v&" + std::to_string(i % 97), "en")});
    graph.insert({s, q, make_blank("b" + std::to_string(i % 13))});
    graph.insert({report, q, s});
  }
  const TextGraph text = text_graph(graph);
  std::vector<RdfTriple> whole;
  for (size_t i = 0; i < text.size(); ++i) whole.push_back(text.triple(i));
  for (auto writer : {&write_rdfxml, &write_jsonld}) {
    const WriteResult from_text = writer(text, PREFIXES);
    ASSERT_TRUE(from_text.has_value()) << from_text.error().message();
    EXPECT_EQ(from_text, writer(whole, PREFIXES));
    EXPECT_EQ(from_text->capacity(), from_text->size());
  }
  graph.insert({make_iri("http://ex/s5000/../x"), p, make_simple_literal("x")});
  const TextGraph refused = text_graph(graph);
  whole.clear();
  for (size_t i = 0; i < refused.size(); ++i) whole.push_back(refused.triple(i));
  const WriteResult from_text = write_rdfxml(refused, PREFIXES);
  ASSERT_FALSE(from_text.has_value());
  EXPECT_EQ(from_text, write_rdfxml(whole, PREFIXES));
}

}  // namespace
}  // namespace rdf::io
