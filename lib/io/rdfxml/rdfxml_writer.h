// RDF/XML writer, under the writer contract of lib/io/writer.h.
//
// The prefixes become xmlns declarations on rdf:RDF; every predicate is split
// into a namespace and an XML local name (after its last character that an
// NCName, as the reader's XML parser knows it, cannot hold), namespaces without
// a prefix get ns1, ns2, ...
// Consecutive triples of one subject share an rdf:Description. Blank-node
// labels are mapped injectively to NCNames for rdf:nodeID. Directional
// literals (its:dir) and triple terms (rdf:parseType="Triple") are written with
// rdf:version="1.2" on rdf:RDF.
//
// Refused, with a message naming the term: a predicate with no XML local name,
// one that RDF/XML reserves (rdf:Description, rdf:li, ...) or one whose namespace
// would start with the RDF namespace and go on, a triple term
// whose subject is itself a triple term, an IRI with dot segments that the
// reader's resolution would remove, and any text holding a character that XML
// 1.0 cannot carry.
#pragma once

#include <span>

#include "lib/io/writer.h"

namespace rdf::io {

WriteResult write_rdfxml(TripleList triples, std::span<const Prefix> prefixes);

// The rdf:nodeID under which the writer writes a blank-node label: the label
// itself when it is an NCName not starting with '_', otherwise an escaped form
// starting with '_'. Distinct labels give distinct names.
std::string rdfxml_node_id(std::string_view label);

}  // namespace rdf::io
