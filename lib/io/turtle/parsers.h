// Parsers of N-Triples, N-Quads, Turtle and TriG (RDF 1.2: triple terms, reified
// triples, annotations, VERSION, directional language tags).
//
//   auto ok = rdf::io::parse_turtle(text, "http://example.org/base", sink);
//   if (!ok) report(ok.error().message());  // "line 3, column 14: expected '.' ..."
//
// Each syntax has two forms with the same behaviour: over a whole text held in
// memory, and streaming over a Reader (the bytes are read in blocks and the
// consumed ones dropped between statements). Statements reach the sink in
// document order with the graph name (null for the default graph).
//
// `base_iri` must be an absolute IRI or empty (then a relative IRI is an error);
// callers check it. Full checking: IRIs by RFC 3987, language tags by BCP 47,
// strings and names by the grammar; literal lexical forms are not checked
// against their datatypes. Blank-node labels pass through as written;
// anonymous blank nodes get labels ("-1", "-2", ...) that no document can write.
// Nesting of '[', '(', '<<', '<<(' and '{|' deeper than MAX_NESTING is an error.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "lib/io/reader.h"
#include "lib/io/statement.h"

namespace rdf::io {

inline constexpr int MAX_NESTING = 1000;

using ParseResult = std::expected<void, Error>;

ParseResult parse_ntriples(std::string_view text, std::string_view base_iri, StatementSink sink);
ParseResult parse_ntriples(Reader& reader, std::string_view base_iri, StatementSink sink);
ParseResult parse_nquads(std::string_view text, std::string_view base_iri, StatementSink sink);
ParseResult parse_nquads(Reader& reader, std::string_view base_iri, StatementSink sink);
// The streaming forms over a reader whose first byte begins line `first_line` of the
// document: messages count lines from there, and a byte-order mark is skipped only at
// line 1.
ParseResult parse_ntriples(Reader& reader, std::string_view base_iri, StatementSink sink,
                           uint64_t first_line);
ParseResult parse_nquads(Reader& reader, std::string_view base_iri, StatementSink sink,
                         uint64_t first_line);
ParseResult parse_turtle(std::string_view text, std::string_view base_iri, StatementSink sink);
ParseResult parse_turtle(Reader& reader, std::string_view base_iri, StatementSink sink);
ParseResult parse_trig(std::string_view text, std::string_view base_iri, StatementSink sink);

// Turtle over a whole text made of a prologue (the bytes before offset `from`) and a part
// of a document, noting whether a directive starts at or after `from` or a data statement
// before it (the parallel loader checks that its statement scan read the text as the parser
// does), and how many blank nodes the parse generated (labels "-1" to "-{blanks}"). When
// `document` is given, the text from `from` on is `document` from `document_at` on, and the
// prologue its start: messages count lines and columns in `document`.
struct TurtleWatch {
  size_t from = 0;
  std::string_view document;
  size_t document_at = 0;
  bool directive_seen = false;
  bool data_before_from = false;
  uint64_t blanks = 0;
};
ParseResult parse_turtle(std::string_view text, std::string_view base_iri, StatementSink sink,
                         TurtleWatch& watch);
ParseResult parse_trig(Reader& reader, std::string_view base_iri, StatementSink sink);

}  // namespace rdf::io
