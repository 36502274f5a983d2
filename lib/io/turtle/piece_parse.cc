// A piece of a Turtle text parsed after the prologue.
#include "lib/io/turtle/piece_parse.h"

namespace rdf::io {

ParseResult parse_turtle_piece(std::string_view prologue, std::string_view body,
                               std::string_view base_iri, size_t skip, std::string& buffer,
                               StatementSink sink, PieceParse& seen) {
  buffer.assign(prologue);
  buffer.append(body);
  TurtleWatch watch{prologue.size()};
  size_t statements = 0;
  auto parsed = parse_turtle(
      buffer, base_iri,
      [&](const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, const RdfTerm* graph) {
        if (statements++ < skip) return;
        sink(s, p, o, graph);
      },
      watch);
  seen.directive = watch.directive_seen;
  seen.blanks = watch.blanks;
  seen.statements = statements;
  return parsed;
}

}  // namespace rdf::io
