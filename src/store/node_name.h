// How error messages name a node of the shapes graph so that a user can find it in what they
// wrote: an IRI or a literal in N-Triples form; a blank node, whose store label occurs in no
// input file, by the nearest IRI that reaches it and the properties from that IRI to it.
//
//   shapes_node_name(graph, store, query_node)  // "sh:sparql of <http://ex/PersonShape>"
//   shapes_node_name(graph, store, inner)       // "sh:property/sh:sparql of <http://ex/S>"
//
// Properties of the SHACL, node-expression, RDF, RDFS, OWL and XSD namespaces are written with
// their usual prefixes, others in angle brackets. A blank node that no IRI reaches (or none
// within a few thousand blank nodes) keeps its label.
#pragma once

#include <string>

#include "src/store/graph.h"
#include "src/store/interner.h"

namespace shacl {

std::string shapes_node_name(const Graph& graph, const TermStore& store, TermId node);

}  // namespace shacl
