// Names of RDF/XML: the namespaces, the RDF syntax terms and which of them may
// name node elements, property elements and attributes.
#pragma once

#include <string_view>

#include "lib/term/vocab.h"

namespace rdf::io::rdfxml {

inline constexpr std::string_view XML_NS = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view ITS_NS = "http://www.w3.org/2005/11/its";

// The RDF terms that only the syntax uses.
inline constexpr std::string_view RDF_RDF = vocab_iri<RDF_NS, "RDF">;
inline constexpr std::string_view RDF_DESCRIPTION = vocab_iri<RDF_NS, "Description">;
inline constexpr std::string_view RDF_LI = vocab_iri<RDF_NS, "li">;

// Separates namespace, local name and prefix in the names expat reports; it
// cannot occur in an XML document.
inline constexpr char NAME_SEPARATOR = '\x01';

// An expanded name as expat reports it: "ns\1local\1prefix", "ns\1local" or "local".
struct QName {
  std::string_view ns;
  std::string_view local;
  std::string_view prefix;
};
QName split_name(std::string_view name);

// Names reserved by XML: a prefix, or an unprefixed local name, starting with
// "xml" in any case.
bool is_reserved_xml_name(const QName& name);

// rdf:aboutEach, rdf:aboutEachPrefix, rdf:bagID (local names).
bool is_old_term(std::string_view local);

// Whether an element IRI may name a node element or a property element.
bool is_node_element_iri(std::string_view iri);
bool is_property_element_iri(std::string_view iri);

}  // namespace rdf::io::rdfxml
