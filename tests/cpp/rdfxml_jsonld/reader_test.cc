// The streaming forms of the RDF/XML and JSON-LD parsers over a Reader.
#include <gtest/gtest.h>

#include "lib/io/jsonld/jsonld_parser.h"
#include "lib/io/rdfxml/rdfxml_parser.h"
#include "tests/cpp/rdfxml_jsonld/dataset.h"

namespace rdf::testing {
namespace {

using ReaderParser = std::expected<void, Error> (*)(io::Reader&, std::string_view,
                                                    io::StatementSink);

// Has the plain function-pointer type ReaderParser and forwards to the Reader overload of the
// RDF/XML parser, while the text overload takes a string_view.
std::expected<void, Error> rdfxml_reader(io::Reader& r, std::string_view base,
                                         io::StatementSink sink) {
  return io::parse_rdfxml(r, base, sink);
}
// Same adapter for JSON-LD, so both syntaxes fit one ReaderParser field.
std::expected<void, Error> jsonld_reader(io::Reader& r, std::string_view base,
                                         io::StatementSink sink) {
  return io::parse_jsonld(r, base, sink);
}

// Pairs one syntax's text parser with its Reader parser and one document, so both can be run on
// the same input and compared.
struct Syntax {
  const char* name;
  TextParser text_parser;
  ReaderParser reader_parser;
  std::string document;  // larger than the reader's buffer
};

// Each document holds 2000 subjects s0..s1999, each with one ex:p literal v0..v1999, so each
// parser should give exactly 2000 statements.
std::vector<Syntax> syntaxes() {
  std::string xml =
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
      "xmlns:ex=\"http://example.org/\">";
  std::string json = "[";
  for (int i = 0; i < 2000; ++i) {
    std::string n = std::to_string(i);
    xml += "<rdf:Description rdf:about=\"s" + n + "\"><ex:p>v" + n + "</ex:p></rdf:Description>";
    // The comma goes before every object but the first: i=0 adds {"@id": "s0", ...} and i=1 adds
    // ,{"@id": "s1", ...}, so the JSON array stays valid.
    json += std::string(i ? "," : "") + "{\"@id\": \"s" + n + "\", \"http://example.org/p\": \"v" +
            n + "\"}";
  }
  xml += "</rdf:RDF>";
  json += "]";
  return {
      {"RDF/XML",
       [](std::string_view t, std::string_view b, io::StatementSink s) {
         return io::parse_rdfxml(t, b, s);
       },
       rdfxml_reader, xml},
      {"JSON-LD",
       [](std::string_view t, std::string_view b, io::StatementSink s) {
         return io::parse_jsonld(t, b, s);
       },
       jsonld_reader, json},
  };
}

TEST(ReaderParsers, GiveWhatTheTextParsersGive) {
  for (const Syntax& syntax : syntaxes()) {
    auto whole = collect(syntax.text_parser, syntax.document, "http://example.org/");
    ASSERT_TRUE(whole.has_value()) << syntax.name << ": " << whole.error();
    EXPECT_EQ(whole->size(), 2000u);
    // The false flag reads the bytes as they are, so the Reader path sees the same text as the
    // text parser.
    io::Reader reader = io::Reader::from_bytes(syntax.document, false);
    Dataset streamed;
    auto r = syntax.reader_parser(
        reader, "http://example.org/",
        [&](const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, const RdfTerm*) {
          streamed.push_back(Quad{s, p, o, {}});
        });
    ASSERT_TRUE(r.has_value()) << syntax.name << ": " << r.error().message();
    // Compared as isomorphic datasets, so statement order and blank node labels need not match.
    EXPECT_TRUE(isomorphic(*whole, streamed)) << syntax.name;
  }
}

TEST(ReaderParsers, AReaderFailureIsAnIoError) {
  for (const Syntax& syntax : syntaxes()) {
    // With the flag set, the Reader cannot decode these bytes. The failure therefore comes from
    // reading rather than from syntax, and the error must carry the io mark.
    io::Reader reader = io::Reader::from_bytes("this is not gzip data", true);
    auto r =
        syntax.reader_parser(reader, "http://example.org/",
                             [](const RdfTerm&, const RdfTerm&, const RdfTerm&, const RdfTerm*) {});
    ASSERT_FALSE(r.has_value()) << syntax.name;
    EXPECT_TRUE(r.error().io) << syntax.name << ": " << r.error().message();
  }
}

}  // namespace
}  // namespace rdf::testing
