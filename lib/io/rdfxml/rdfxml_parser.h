// RDF/XML parser (RDF 1.1 and the RDF 1.2 additions) over expat.
//
//   auto r = rdf::io::parse_rdfxml(text, "http://example.org/doc", sink);
//   if (!r) report(r.error().message());
//
// Or fed piece by piece while a file is read:
//
//   rdf::io::RdfXmlParser parser(base, sink);
//   while (read a piece) if (auto r = parser.feed(piece); !r) ...;
//   auto r = parser.finish();
//
// Statements go to the sink as their element ends (the order of the grammar's
// actions, not strictly document order). No external entity or DTD is ever
// read: a reference to an external entity is a syntax error; internal entities
// work, with expat's protection against entity amplification left on. Elements
// nested deeper than RDFXML_MAX_DEPTH are a syntax error.
//
// Blank nodes keep their rdf:nodeID as label; generated ones are labelled with
// decimal digits, which no rdf:nodeID (an NCName) can start with.
#pragma once

#include <expected>
#include <memory>
#include <string_view>

#include "lib/io/reader.h"
#include "lib/io/statement.h"

namespace rdf::io {

inline constexpr int RDFXML_MAX_DEPTH = 512;

class RdfXmlParser {
 public:
  // `base_iri` is the document's base: an absolute IRI, or empty when relative
  // references are errors. `sink` must outlive the parser.
  RdfXmlParser(std::string_view base_iri, StatementSink sink);
  ~RdfXmlParser();
  RdfXmlParser(const RdfXmlParser&) = delete;
  RdfXmlParser& operator=(const RdfXmlParser&) = delete;

  // Parses the next piece of the document. After an error the parser stays failed.
  std::expected<void, Error> feed(std::string_view bytes);
  // Ends the document.
  std::expected<void, Error> finish();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Parses a whole RDF/XML document.
std::expected<void, Error> parse_rdfxml(std::string_view text, std::string_view base_iri,
                                        StatementSink sink);
// Parses a document while it is read; a failure of the reader is an Error with `io` set.
std::expected<void, Error> parse_rdfxml(Reader& reader, std::string_view base_iri,
                                        StatementSink sink);

}  // namespace rdf::io
