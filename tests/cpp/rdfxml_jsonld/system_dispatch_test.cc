// The system's loader and serialiser reach the RDF/XML, JSON-LD and N3
// parsers and the RDF/XML and JSON-LD writers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/io/jsonld/jsonld_parser.h"
#include "lib/io/rdfxml/rdfxml_parser.h"
#include "lib/term/ntriples_text.h"
#include "src/load/file_loader.h"
#include "src/load/loader.h"
#include "src/write/serializer.h"
#include "src/store/interner.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"
#include "tests/cpp/load/store_fixture.h"
#include "tests/cpp/rdfxml_jsonld/dataset.h"

namespace shacl {
namespace {

// Base for every text load; ParseErrorsNameTheBase expects this exact IRI at the start of each
// parse error.
constexpr std::string_view BASE = "http://example.org/doc";

// The loaded statements as N-Triples lines.
std::expected<std::string, std::string> load(std::string_view text, RdfFormat format) {
  // A fresh Loaded on each call, so loads share no interned terms or triples.
  testing::Loaded loaded;
  auto r = parse_text(text, format, BASE, DATA_BLANK_SCOPE, loaded.store, loaded.triples);
  // The error becomes its display string, so tests match on the message text.
  if (!r) return std::unexpected(error_display(r.error()));
  return loaded.text();
}

TEST(SystemDispatch, LoadsEachSyntaxFromText) {
  // All three inputs state the same single triple, so each must render to this one N-Triples line.
  const std::string expected = "<http://e/s> <http://e/p> \"v\"\n";
  struct Case {
    RdfFormat format;
    std::string text;
  };
  // The RDF/XML case uses the property-attribute form e:p='v' on an empty rdf:Description.
  const Case cases[] = {
      {RdfFormat::RdfXml,
       "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' xmlns:e='http://e/'>"
       "<rdf:Description rdf:about='http://e/s' e:p='v'/></rdf:RDF>"},
      {RdfFormat::JsonLd, R"({"@id": "http://e/s", "http://e/p": "v"})"},
      {RdfFormat::N3, "@prefix e: <http://e/> . e:s e:p \"v\" ."},
  };
  for (const Case& c : cases) {
    auto got = load(c.text, c.format);
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, expected);
  }
}

TEST(SystemDispatch, ParseErrorsNameTheBase) {
  for (RdfFormat format : {RdfFormat::RdfXml, RdfFormat::JsonLd, RdfFormat::N3}) {
    // The same malformed text goes through each format. Whichever parser is reached, the message
    // must begin with "parse error: " and then BASE; rfind at position 0 tests for that prefix.
    auto got = load("{ this is not valid", format);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().rfind("parse error: http://example.org/doc: ", 0), 0u) << got.error();
  }
  // Valid N3 syntax, but a formula stands in subject position, so the load must be refused with a
  // message naming formulae.
  auto formula = load("@prefix e: <http://e/> . { e:a e:b e:c } e:d e:e .", RdfFormat::N3);
  ASSERT_FALSE(formula.has_value());
  EXPECT_NE(formula.error().find("formulae are not supported"), std::string::npos);
}

TEST(SystemDispatch, LoadsRdfXmlAndJsonLdFiles) {
  // create_directories does not fail if the directory already exists, and the files below are
  // rewritten on each run.
  auto dir = std::filesystem::temp_directory_path() / "shacl_dispatch_test";
  std::filesystem::create_directories(dir);
  // The temporary ofstream is flushed and closed at the end of the full expression, so the file is
  // complete on disk before load_file reads it.
  std::ofstream(dir / "a.owl") << "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'"
                                  " xmlns:e='http://e/'><e:C rdf:about='x'/></rdf:RDF>";
  std::ofstream(dir / "b.jsonld") << R"({"@id": "x", "@type": "http://e/C"})";
  // load_file is given no format, so it must choose RDF/XML for a.owl and JSON-LD for b.jsonld
  // from the file itself.
  for (std::string name : {"a.owl", "b.jsonld"}) {
    // A fresh store for each file, with the vocabulary interned before loading.
    TermStore store = new_term_store();
    intern_vocabulary(store);
    std::vector<Triple> triples;
    std::string path = (dir / name).string();
    auto r = load_file(path, DATA_BLANK_SCOPE, store, triples);
    ASSERT_TRUE(r.has_value()) << error_display(r.error());
    ASSERT_EQ(triples.size(), 1u);
    // Relative IRIs resolve against the file's own IRI.
    EXPECT_EQ(rdf::ntriples_text(export_term(store, triples[0].subject)),
              "<" + file_base_iri(std::filesystem::canonical(dir).string()) + "/x>");
  }
}

TEST(SystemDispatch, SerialisesRdfXmlAndJsonLd) {
  rdf::RdfGraph graph;
  // One typed literal and one language literal on a blank subject, so the writers' literal and
  // blank node forms are both covered.
  graph.insert({rdf::make_iri("http://e/s"), rdf::make_iri("http://www.w3.org/ns/shacl#conforms"),
                rdf::make_typed_literal("true", "http://www.w3.org/2001/XMLSchema#boolean")});
  graph.insert(
      {rdf::make_blank("r1"), rdf::make_iri("http://e/p"), rdf::make_lang_literal("x", "en")});
  rdf::testing::TextParser parsers[] = {
      [](std::string_view t, std::string_view b, rdf::io::StatementSink s) {
        return rdf::io::parse_rdfxml(t, b, s);
      },
      [](std::string_view t, std::string_view b, rdf::io::StatementSink s) {
        return rdf::io::parse_jsonld(t, b, s);
      }};
  RdfFormat formats[] = {RdfFormat::RdfXml, RdfFormat::JsonLd};
  for (int i = 0; i < 2; ++i) {
    auto text = serialize_graph(graph, formats[i]);
    ASSERT_TRUE(text.has_value()) << error_display(text.error());
    // Serialising the same graph twice must give identical text.
    EXPECT_EQ(*text, serialize_graph(graph, formats[i]).value());  // repeatable
    auto back = rdf::testing::collect(parsers[i], *text, BASE);
    ASSERT_TRUE(back.has_value()) << back.error();
    // Compared as isomorphic, because blank node r1 may come back under another label.
    EXPECT_TRUE(rdf::isomorphic(
        rdf::testing::triples_of(*back),
        std::vector<rdf::RdfTriple>(graph.triples().begin(), graph.triples().end())))
        << *text;
  }
  // Adding a triple-term object makes JSON-LD refuse with an io error, while RDF/XML still writes
  // the graph.
  graph.insert({rdf::make_iri("http://e/s"), rdf::make_iri("http://e/p"),
                rdf::make_triple(rdf::make_iri("http://e/a"), rdf::make_iri("http://e/b"),
                                 rdf::make_iri("http://e/c"))});
  auto refused = serialize_graph(graph, RdfFormat::JsonLd);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), Error::io("JSON-LD does not support RDF 1.2 yet"));
  EXPECT_TRUE(serialize_graph(graph, RdfFormat::RdfXml).has_value());
}

}  // namespace
}  // namespace shacl
