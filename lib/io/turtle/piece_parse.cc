// A piece of a Turtle text parsed after the prologue.
#include "lib/io/turtle/piece_parse.h"

namespace rdf::io {

ParseResult parse_turtle_piece(std::string_view prologue, std::string_view body,
                               std::string_view base_iri, std::string& buffer, StatementSink sink,
                               PieceParse& seen, std::string_view document) {
  // The buffer is passed in so its storage can be reused from piece to piece.
  buffer.assign(prologue);
  buffer.append(body);
  TurtleWatch watch;
  watch.from = prologue.size();
  if (!document.empty()) {
    watch.document = document;
    // This is the body's offset in document; body must lie inside document.
    watch.document_at = static_cast<size_t>(body.data() - document.data());
  }
  auto parsed = parse_turtle(buffer, base_iri, sink, watch);
  // A misread means the statement scan split the text differently from the parser.
  seen.misread = watch.directive_seen || watch.data_before_from;
  seen.blanks = watch.blanks;
  return parsed;
}

}  // namespace rdf::io
