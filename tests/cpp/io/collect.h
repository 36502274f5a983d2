// Test helper: parses a text (or a reader) and collects the statements with their graph names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/io/turtle/parsers.h"
#include "lib/term/isomorphism.h"
#include "lib/term/ntriples_text.h"

namespace rdf::io::testing {

// Chooses which of the four parser entry points parse calls.
enum class Syntax { NTriples, NQuads, Turtle, TriG };

// Outcome of one parse: every statement the sink received, kept even when error is set, plus the
// error if there was one.
struct Parsed {
  std::vector<RdfQuad> quads;
  std::optional<Error> error;

  // One line per statement: N-Triples terms, the graph name last when present.
  std::string text() const {
    std::string out;
    for (const RdfQuad& q : quads) {
      out += ntriples_text(q.subject) + " " + ntriples_text(q.predicate) + " " +
             ntriples_text(q.object);
      if (q.graph) out += " " + ntriples_text(*q.graph);
      out += "\n";
    }
    return out;
  }
  // Graph names are dropped, so statements that differ only in their graph compare equal here.
  std::vector<RdfTriple> triples() const {
    std::vector<RdfTriple> out;
    for (const RdfQuad& q : quads) out.push_back({q.subject, q.predicate, q.object});
    return out;
  }
};

template <typename Source>
Parsed parse(Syntax syntax, Source&& source, std::string_view base = "http://example.org/base/") {
  Parsed parsed;
  // The parser passes a null pointer when a statement has no graph name; only a non-null pointer
  // is copied into the quad's graph.
  auto sink = [&](const RdfTerm& s, const RdfTerm& p, const RdfTerm& o, const RdfTerm* g) {
    parsed.quads.push_back(RdfQuad{s, p, o, g ? std::optional<RdfTerm>(*g) : std::nullopt});
  };
  ParseResult result;
  switch (syntax) {
    case Syntax::NTriples:
      result = parse_ntriples(source, base, sink);
      break;
    case Syntax::NQuads:
      result = parse_nquads(source, base, sink);
      break;
    case Syntax::Turtle:
      result = parse_turtle(source, base, sink);
      break;
    case Syntax::TriG:
      result = parse_trig(source, base, sink);
      break;
  }
  // error stays empty on success, which is what the tests check before reading its message.
  if (!result) parsed.error = result.error();
  return parsed;
}

}  // namespace rdf::io::testing
