// The graph serialiser: sort by N-Triples line, writer choice, prefixes, repeatability.
#include "src/write/serializer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "lib/io/rdfxml/rdfxml_writer.h"
#include "lib/io/turtle/writers.h"
#include "lib/term/ntriples_text.h"
#include "lib/util/str_cat.h"
#include "tests/cpp/load/store_fixture.h"

namespace shacl {
namespace {

using rdf::make_blank;
using rdf::make_iri;

// Namespace of the SHACL terms used by the report triples below.
constexpr const char* SH = "http://www.w3.org/ns/shacl#";

// The triples are in an unsorted order and reuse the blank labels r2 and r10. As bytes, "r10"
// sorts before "r2", and the value is a triple term with a right-to-left language literal.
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

// Builds the graph by inserting each triple in turn, so the caller's insertion order is the only
// order the graph receives.
rdf::RdfGraph graph_of(std::vector<rdf::RdfTriple> triples) {
  rdf::RdfGraph g;
  for (auto& t : triples) g.insert(std::move(t));
  return g;
}

// The order of the whole N-Triples lines, made the plain way: every key built, then sorted.
std::vector<rdf::RdfTriple> sorted_by_joined_keys(const rdf::RdfGraph& graph) {
  // Each key is the full line without the final " .": subject, predicate and object texts joined
  // by single spaces.
  std::vector<std::pair<std::string, rdf::RdfTriple>> keyed;
  for (const rdf::RdfTriple& t : graph.triples()) {
    std::string key =
        rdf::str_cat(rdf::ntriples_text(t.subject), " ", rdf::ntriples_text(t.predicate), " ",
                     rdf::ntriples_text(t.object));
    keyed.emplace_back(std::move(key), t);
  }
  // std::string comparison treats chars as unsigned, so bytes above 0x7F, like the UTF-8 é, sort
  // after every ASCII byte.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<rdf::RdfTriple> out;
  for (auto& [key, t] : keyed) out.push_back(std::move(t));
  return out;
}

// Keys are compared as whole lines without being built: labels that are prefixes of one
// another (r1, r10, r1_p0), subjects that share texts, literals before IRIs, bytes above 0x7F,
// shared and unique terms. Every syntax gets the triples in the order of the whole lines.
TEST(SerializeGraph, SameTextAsSortingWholeLines) {
  std::vector<rdf::RdfTriple> triples = report_triples();
  const std::vector<rdf::RdfTerm> subjects = {make_blank("r1"),
                                              make_blank("r10"),
                                              make_blank("r1_p0"),
                                              make_blank("r"),
                                              make_iri("http://ex/a"),
                                              make_iri("http://ex/a/b"),
                                              make_iri("http://ex/\u00e9")};
  const std::vector<rdf::RdfTerm> predicates = {make_iri("http://ex/p"), make_iri("http://ex/p2"),
                                                make_iri(std::string(SH) + "value")};
  const std::vector<rdf::RdfTerm> objects = {rdf::make_simple_literal("x"),
                                             rdf::make_simple_literal("x y"),
                                             rdf::make_lang_literal("x", "en"),
                                             rdf::make_simple_literal("\u00e9t\u00e9"),
                                             make_iri("http://ex/a"),
                                             make_blank("r1"),
                                             rdf::make_typed_literal("1", "http://ex/int")};
  for (size_t i = 0; i < subjects.size() * predicates.size() * objects.size(); i += 3) {
    triples.push_back({subjects[i % subjects.size()], predicates[(i / 7) % predicates.size()],
                       objects[(i / 5) % objects.size()]});
  }
  const rdf::RdfGraph graph = graph_of(triples);
  const std::vector<rdf::RdfTriple> expected = sorted_by_joined_keys(graph);
  struct Case {
    RdfFormat format;
    // A plain function pointer, so the N-Triples, Turtle and RDF/XML writers can be called through
    // one Case field.
    rdf::io::WriteResult (*write)(rdf::io::TripleList, std::span<const rdf::io::Prefix>);
    bool prefixes;
  };
  for (const Case& c : {Case{RdfFormat::NTriples, rdf::io::write_ntriples, false},
                        Case{RdfFormat::Turtle, rdf::io::write_turtle, true},
                        Case{RdfFormat::RdfXml, rdf::io::write_rdfxml, true}}) {
    auto text = serialize_graph(graph, c.format);
    ASSERT_TRUE(text) << text.error().message;
    // The N-Triples writer gets an empty prefix span. The other two get output_prefixes(), the
    // same set the serialiser is expected to pass.
    std::span<const rdf::io::Prefix> prefixes;
    if (c.prefixes) prefixes = output_prefixes();
    // Equal text means the serialiser handed its writer the triples in the order of whole-line
    // sort.
    EXPECT_EQ(*text, c.write(expected, prefixes).value());
  }
}

TEST(SerializeGraph, NTriplesLinesInByteOrder) {
  auto text = serialize_graph(graph_of(report_triples()), RdfFormat::NTriples);
  ASSERT_TRUE(text.has_value());
  // '<' (0x3C) sorts before '_' (0x5F), so the IRI subject comes first. "conforms" sorts before
  // "result", and "_:r10" before "_:r2".
  EXPECT_EQ(*text,
            "<http://ex/report> <http://www.w3.org/ns/shacl#conforms> "
            "\"false\"^^<http://www.w3.org/2001/XMLSchema#boolean> .\n"
            "<http://ex/report> <http://www.w3.org/ns/shacl#result> _:r10 .\n"
            "<http://ex/report> <http://www.w3.org/ns/shacl#result> _:r2 .\n"
            "_:r10 <http://www.w3.org/ns/shacl#focusNode> <http://ex/b> .\n"
            "_:r2 <http://www.w3.org/ns/shacl#focusNode> <http://ex/a> .\n"
            "_:r2 <http://www.w3.org/ns/shacl#value> <<( <http://ex/s> <http://ex/p> "
            "\"x\"@ar--rtl )>> .\n");
  // A graph has no named graph, so N-Quads output must equal the N-Triples lines.
  EXPECT_EQ(serialize_graph(graph_of(report_triples()), RdfFormat::NQuads).value(), *text);
}

TEST(SerializeGraph, TurtleWithPrefixesAndRepeatable) {
  auto triples = report_triples();
  auto turtle = serialize_graph(graph_of(triples), RdfFormat::Turtle);
  ASSERT_TRUE(turtle.has_value());
  // The four prefix lines are written even when some are unused, followed by a blank line. The
  // xsd:boolean literal is shortened to false, and the shared subject and predicate are folded
  // with ';' and ','.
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
  // Reversing the input order checks that the output depends only on the triples, not on how they
  // were inserted.
  std::reverse(triples.begin(), triples.end());
  EXPECT_EQ(serialize_graph(graph_of(triples), RdfFormat::Turtle).value(), *turtle);
  // N3 and TriG requests are expected to produce exactly the Turtle text.
  EXPECT_EQ(serialize_graph(graph_of(triples), RdfFormat::N3).value(), *turtle);
  EXPECT_EQ(serialize_graph(graph_of(triples), RdfFormat::TriG).value(), *turtle);
}

TEST(SerializeGraph, EmptyGraphAndWriterRefusal) {
  rdf::RdfGraph empty;
  EXPECT_EQ(serialize_graph(empty, RdfFormat::NTriples).value(), "");
  // With no triples, the Turtle text is the prefix lines alone, without the blank line that
  // separates them from triples.
  EXPECT_EQ(serialize_graph(empty, RdfFormat::Turtle).value(),
            "@prefix sh: <http://www.w3.org/ns/shacl#> .\n"
            "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
            "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
            "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n");
  auto bad =
      graph_of({{make_iri("http://ex/a b"), make_iri("http://ex/p"), make_iri("http://ex/o")}});
  EXPECT_EQ(
      serialize_graph(bad, RdfFormat::NTriples).error(),
      Error::io("the IRI <http://ex/a b> cannot be written in N-Triples: invalid character ' ' "
                "at 11"));
}

}  // namespace
}  // namespace shacl
