// N-Triples and N-Quads writers: one line per triple in N-Triples term syntax.
#include "lib/io/turtle/writable.h"
#include "lib/io/turtle/writers.h"
#include "lib/term/ntriples_text.h"

namespace rdf::io {
namespace {

WriteResult write_lines(TripleList triples, std::string_view syntax) {
  return write_measured([&](TextOut& sink) -> std::expected<void, Error> {
    std::string& out = sink.text;
    for (const RdfTriple& t : triples) {
      for (const RdfTerm* term : {&t.subject, &t.predicate, &t.object}) {
        if (auto why = unwritable(*term, syntax, false))
          return std::unexpected(Error{.detail = *why});
      }
      append_ntriples_text(out, t.subject);
      out += ' ';
      append_ntriples_text(out, t.predicate);
      out += ' ';
      append_ntriples_text(out, t.object);
      out += " .\n";
      sink.piece_done();
    }
    return {};
  });
}

}  // namespace

WriteResult write_ntriples(TripleList triples, std::span<const Prefix>) {
  return write_lines(triples, "N-Triples");
}

WriteResult write_nquads(TripleList triples, std::span<const Prefix>) {
  return write_lines(triples, "N-Quads");
}

}  // namespace rdf::io
