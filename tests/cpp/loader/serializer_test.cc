// The graph serialiser: sort by N-Triples line, writer choice, prefixes, repeatability.
#include "src/model/serializer.h"

#include <gtest/gtest.h>

#include "tests/cpp/loader/store_fixture.h"

namespace shacl {
namespace {

using rdf::make_blank;
using rdf::make_iri;

constexpr const char* SH = "http://www.w3.org/ns/shacl#";

// The triples come out of order. The labels r2 and r10 make byte order ("r10" before "r2") differ
// from numeric order. One object is a triple term holding a right-to-left language literal.
std::vector<rdf::RdfTriple> report_triples() {
  return {
      {make_blank("r2"), make_iri(std::string(SH) + "focusNode"), make_iri("http://ex/a")},
      {make_blank("r10"), make_iri(std::string(SH) + "focusNode"), make_iri("http://ex/b")},
      {make_iri("http://ex/report"), make_iri(std::string(SH) + "result"), make_blank("r2")},
      {make_iri("http://ex/report"), make_iri(std::string(SH) + "conforms"),
       rdf::make_typed_literal("false", "http://www.w3.org/2001/XMLSchema#boolean")},
      {make_iri("http://ex/report"), make_iri(std::string(SH) + "result"), make_blank("r10")},
      {make_blank("r2"), make_iri(std::string(SH) + "value"),
       rdf::make_triple(make_iri("http://ex/s"), make_iri("http://ex/p"),
                        rdf::make_dir_literal("x", "ar", rdf::Direction::Rtl))},
  };
}

// The graph is built in the order given, so reordering the input vector tests that output does not
// depend on insertion order.
rdf::RdfGraph graph_of(std::vector<rdf::RdfTriple> triples) {
  rdf::RdfGraph g;
  for (auto& t : triples) g.insert(std::move(t));
  return g;
}

TEST(SerializeGraph, NTriplesLinesInByteOrder) {
  auto text = serialize_graph(graph_of(report_triples()), RdfFormat::NTriples);
  ASSERT_TRUE(text.has_value());
  // Lines sort by bytes: '<' comes before '_', so lines with an IRI subject come first. "_:r10"
  // comes before "_:r2" because '1' < '2'.
  EXPECT_EQ(*text,
            "<http://ex/report> <http://www.w3.org/ns/shacl#conforms> "
            "\"false\"^^<http://www.w3.org/2001/XMLSchema#boolean> .\n"
            "<http://ex/report> <http://www.w3.org/ns/shacl#result> _:r10 .\n"
            "<http://ex/report> <http://www.w3.org/ns/shacl#result> _:r2 .\n"
            "_:r10 <http://www.w3.org/ns/shacl#focusNode> <http://ex/b> .\n"
            "_:r2 <http://www.w3.org/ns/shacl#focusNode> <http://ex/a> .\n"
            "_:r2 <http://www.w3.org/ns/shacl#value> <<( <http://ex/s> <http://ex/p> "
            "\"x\"@ar--rtl )>> .\n");
  // A graph with no names gives the same text in N-Quads as in N-Triples.
  EXPECT_EQ(serialize_graph(graph_of(report_triples()), RdfFormat::NQuads).value(), *text);
}

TEST(SerializeGraph, TurtleWithPrefixesAndRepeatable) {
  auto triples = report_triples();
  auto turtle = serialize_graph(graph_of(triples), RdfFormat::Turtle);
  ASSERT_TRUE(turtle.has_value());
  // Turtle groups by subject with ';' and objects with ','. The boolean literal is written bare,
  // and all four prefixes are declared even when unused.
  EXPECT_EQ(*turtle,
            "@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
            "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
            "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
            "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
            "\n"
            "<http://ex/report> sh:conforms false ;\n"
            "    sh:result _:r10,\n"
            "        _:r2 .\n"
            "_:r10 sh:focusNode <http://ex/b> .\n"
            "_:r2 sh:focusNode <http://ex/a> ;\n"
            "    sh:value <<( <http://ex/s> <http://ex/p> \"x\"@ar--rtl )>> .\n");
  // Reversed input must give the same Turtle text.
  std::reverse(triples.begin(), triples.end());
  EXPECT_EQ(serialize_graph(graph_of(triples), RdfFormat::Turtle).value(), *turtle);
  // N3 and TriG requests produce exactly the Turtle text.
  EXPECT_EQ(serialize_graph(graph_of(triples), RdfFormat::N3).value(), *turtle);
  EXPECT_EQ(serialize_graph(graph_of(triples), RdfFormat::TriG).value(), *turtle);
}

TEST(SerializeGraph, EmptyGraphAndWriterRefusal) {
  rdf::RdfGraph empty;
  // An empty graph gives an empty N-Triples text.
  EXPECT_EQ(serialize_graph(empty, RdfFormat::NTriples).value(), "");
  // Turtle still writes the prefix block, but without the blank line that separates it from
  // statements.
  EXPECT_EQ(serialize_graph(empty, RdfFormat::Turtle).value(),
            "@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
            "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
            "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
            "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n");
  // An IRI holding a space is accepted into the graph and refused only when written.
  auto bad =
      graph_of({{make_iri("http://ex/a b"), make_iri("http://ex/p"), make_iri("http://ex/o")}});
  EXPECT_EQ(
      serialize_graph(bad, RdfFormat::NTriples).error(),
      Error::io("the IRI <http://ex/a b> cannot be written in N-Triples: invalid character ' ' "
                "at 11"));
}

}  // namespace
}  // namespace shacl
