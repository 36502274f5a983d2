// JSON-LD 1.1 to RDF (the toRdf algorithm over simdjson).
//
//   auto r = rdf::io::parse_jsonld(text, "http://example.org/doc", sink);
//
// Statements of named graphs carry their graph name. Nothing is fetched: a
// remote @context or @import is a syntax error naming its IRI unless the
// caller supplies a loader (test runners do, mapping IRIs to local files).
// A language-tagged value with @direction becomes a directional literal
// (rdf:dirLangString); blank nodes are labelled b0, b1, ... in the order the
// node map makes them. Nesting deeper than JSONLD_MAX_DEPTH is a syntax error. A text of
// only white space is an empty document (no statements), as in the other syntaxes.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "lib/io/reader.h"
#include "lib/io/statement.h"

namespace rdf::io {

inline constexpr size_t JSONLD_MAX_DEPTH = 256;

struct JsonLdOptions {
  // Loads a remote document (a context) by IRI: its text or why it cannot. Empty: refused.
  std::function<std::expected<std::string, Error>(std::string_view iri)> loader;
  // Processing mode json-ld-1.0 instead of json-ld-1.1.
  bool json_ld_1_0 = false;
};

std::expected<void, Error> parse_jsonld(std::string_view text, std::string_view base_iri,
                                        StatementSink sink, const JsonLdOptions& options);
// With the default options (no loader, JSON-LD 1.1).
std::expected<void, Error> parse_jsonld(std::string_view text, std::string_view base_iri,
                                        StatementSink sink);
// Reads the whole document from `reader` (JSON-LD needs it whole), then parses it.
// A failure of the reader is an Error with `io` set.
std::expected<void, Error> parse_jsonld(Reader& reader, std::string_view base_iri,
                                        StatementSink sink, const JsonLdOptions& options);
std::expected<void, Error> parse_jsonld(Reader& reader, std::string_view base_iri,
                                        StatementSink sink);

}  // namespace rdf::io
