// The contract of the RDF writers: a writer is given the triples in the order
// it must write them and a list of prefix declarations, and hands back the
// whole document as text or a message saying why it cannot.
//
//   std::vector<rdf::io::Prefix> prefixes = {{"ex", "http://example.org/"}};
//   auto text = rdf::io::write_turtle(graph.triples(), prefixes);
//   if (!text) report(text.error());   // the writer's own message
//
// Every writer has this signature:
//
//   WriteResult write_X(std::span<const RdfTriple> triples, std::span<const Prefix> prefixes);
//
// Writers keep the given order (a syntax that groups, such as Turtle, groups
// consecutive triples of one subject), write blank-node labels as given, and
// declare the prefixes whose syntax has declarations (a prefix whose namespace is
// not an absolute IRI is refused with "bad prefix {name}: {message}"); others
// ignore them. Quad syntaxes write the triples into the default graph.
#pragma once

#include <expected>
#include <span>
#include <string>

#include "lib/term/rdf_term.h"

namespace rdf::io {

// A prefix declaration: `name` without the colon, `iri` the namespace.
struct Prefix {
  std::string name;
  std::string iri;
};

// The document, or the writer's message.
using WriteResult = std::expected<std::string, std::string>;

}  // namespace rdf::io
