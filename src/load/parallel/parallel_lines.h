// Loading N-Triples and N-Quads on the worker pool while the reader is read. The text
// comes in windows of a few pieces per thread; each window is cut at line ends (a line is
// a statement in these syntaxes) into pieces of about PIECE_BYTES, the pool parses the
// pieces, and their statements are interned in order, on the pool as well
// (parallel_intern.h), with the ids that parsing on one thread gives. Only the window and
// its parsed statements are held, never the whole text.
//
//   auto ok = load_lines(std::move(reader), RdfFormat::NTriples, base, DATA_BLANK_SCOPE,
//                        store, triples, rdf::available_threads());
//
// Results and errors are those of parse_reader (loader.h): a syntax error names the line
// and column in the whole document, the statements before it are interned, and a reader
// failure is an I/O error unless a syntax error comes before it. A line longer than
// `long_line_bytes` cannot be cut: from its start the rest of the document is streamed on
// the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "lib/io/reader.h"
#include "src/load/syntax_names.h"
#include "src/load/parallel/turtle_pieces.h"
#include "src/error/error.h"
#include "src/store/interner.h"
#include "src/store/term.h"

namespace shacl {

inline constexpr size_t LONG_LINE_BYTES = size_t{16} << 20;

// `format` is NTriples or NQuads.
std::expected<void, Error> load_lines(rdf::io::Reader reader, RdfFormat format,
                                      std::string_view base_iri, uint32_t blank_scope,
                                      TermStore& store, std::vector<Triple>& triples,
                                      unsigned threads, size_t piece_bytes = PIECE_BYTES,
                                      size_t long_line_bytes = LONG_LINE_BYTES);

}  // namespace shacl
