// Parsing one piece of a Turtle text (see turtle_split.h) after the document's prologue,
// on any thread: the statements, the blank nodes it generated and whether it met a
// directive the statement scan did not see.
//
//   std::string buffer;  // kept from one piece to the next
//   PieceParse seen;
//   auto parsed = parse_turtle_piece(prologue, body, base_iri, buffer, sink, seen);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/io/statement.h"
#include "lib/io/turtle/parsers.h"

namespace rdf::io {

// What a piece's parse met besides the statements it handed on.
struct PieceParse {
  // The statement scan read the text otherwise than the parser: a directive after the
  // prologue, or a data statement inside it.
  bool misread = false;
  uint64_t blanks = 0;  // blank nodes generated ("-1", "-2", ...)
};

// Parses `prologue` followed by `body` (joined in `buffer`) and hands the statements to
// `sink`. Anonymous blank nodes are labelled as in a parse of the
// prologue and body alone. Errors count lines and columns from the prologue's start, or, when
// `document` is given (the text that begins with `prologue` and holds `body`), in `document`.
ParseResult parse_turtle_piece(std::string_view prologue, std::string_view body,
                               std::string_view base_iri, std::string& buffer,
                               StatementSink sink, PieceParse& seen,
                               std::string_view document = {});

}  // namespace rdf::io
