// The graph serialiser: a graph as text in one of the syntaxes, its triples in
// ascending order of their N-Triples lines, so that a graph always gives the same
// text. A TextGraph holds its triples in that order already; an RdfGraph is made
// one first.
//
//   auto text = serialize_graph(report.report_graph(), RdfFormat::Turtle);
//   if (!text) return std::unexpected(text.error());   // always an Io error
//
// The text is written twice, measured and then into exactly its length: writing
// needs the text itself, the written form of each term and the writer's tables.
//
// N3 is written by the Turtle writer. Turtle, TriG and RDF/XML declare the
// prefixes sh, rdf, rdfs and xsd; N-Triples, N-Quads and JSON-LD declare none.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "lib/io/writer.h"
#include "lib/term/rdf_graph.h"
#include "lib/term/text_graph.h"
#include "src/load/syntax_names.h"
#include "src/error/error.h"

namespace shacl {

// The prefix declarations of the writers that take them, in this order.
const std::vector<rdf::io::Prefix>& output_prefixes();

std::expected<std::string, Error> serialize_graph(const rdf::TextGraph& graph, RdfFormat format);
std::expected<std::string, Error> serialize_graph(const rdf::RdfGraph& graph, RdfFormat format);

}  // namespace shacl
