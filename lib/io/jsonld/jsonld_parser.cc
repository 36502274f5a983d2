// JSON-LD to RDF: parse, expand, build the node map, emit the statements.
#include "lib/io/jsonld/jsonld_parser.h"

#include "lib/io/jsonld/jsonld_expand.h"
#include "lib/io/jsonld/jsonld_to_rdf.h"

namespace rdf::io {

std::expected<void, Error> parse_jsonld(std::string_view text, std::string_view base_iri,
                                        StatementSink sink, const JsonLdOptions& options) {
  // A text of nothing but white space is an empty document, as in every other syntax.
  if (text.find_first_not_of(" \t\n\r") == std::string_view::npos) return {};
  // Nesting beyond `JSONLD_MAX_DEPTH` fails here, in the JSON parser, before expansion begins.
  auto document = jsonld::parse_json(text, JSONLD_MAX_DEPTH);
  if (!document)
    return std::unexpected(Error{.detail = "invalid JSON: " + document.error().message()});
  jsonld::ProcessingState state;
  state.json_ld_10 = options.json_ld_1_0;
  // The loader is copied into a local so that `state.loader` points at storage that lives for this
  // whole call; an empty loader leaves the pointer null.
  jsonld::DocumentLoader loader = options.loader;
  if (loader) state.loader = &loader;
  auto expanded = jsonld::expand_document(state, *document, std::string(base_iri));
  if (!expanded) return std::unexpected(std::move(expanded.error()));
  // Statements reach `sink` from `to_rdf`; an error from it is returned as is.
  if (auto r = jsonld::to_rdf(*expanded, sink); !r) {
    return std::unexpected(std::move(r.error()));
  }
  return {};
}

std::expected<void, Error> parse_jsonld(Reader& reader, std::string_view base_iri,
                                        StatementSink sink, const JsonLdOptions& options) {
  std::string text;
  // JSON-LD needs the full text before parsing, so the reader is drained first and its failure is
  // returned unchanged.
  if (auto r = reader.read_all(text); !r) {
    return std::unexpected(std::move(r.error()));
  }
  return parse_jsonld(text, base_iri, sink, options);
}

std::expected<void, Error> parse_jsonld(std::string_view text, std::string_view base_iri,
                                        StatementSink sink) {
  // Default options: no loader, JSON-LD 1.1 mode.
  return parse_jsonld(text, base_iri, sink, JsonLdOptions{});
}

std::expected<void, Error> parse_jsonld(Reader& reader, std::string_view base_iri,
                                        StatementSink sink) {
  return parse_jsonld(reader, base_iri, sink, JsonLdOptions{});
}

}  // namespace rdf::io
