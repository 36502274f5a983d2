// Parsing one piece of a Turtle text (see turtle_split.h) after the document's prologue,
// on any thread: the statements, the blank nodes it generated and whether it met a
// directive the statement scan did not see.
//
//   std::string buffer;  // kept from one piece to the next
//   PieceParse seen;
//   auto parsed = parse_turtle_piece(prologue, body, base_iri, 0, buffer, sink, seen);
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
  bool directive = false;  // a directive after the prologue
  uint64_t blanks = 0;     // blank nodes generated ("-1", "-2", ...)
  size_t statements = 0;   // statements parsed, the skipped ones included
};

// Parses `prologue` followed by `body` (joined in `buffer`) and hands the statements after
// the first `skip` ones to `sink`. Anonymous blank nodes are labelled as in a parse of the
// prologue and body alone; errors count lines and columns from the prologue's start.
ParseResult parse_turtle_piece(std::string_view prologue, std::string_view body,
                               std::string_view base_iri, size_t skip, std::string& buffer,
                               StatementSink sink, PieceParse& seen);

}  // namespace rdf::io
