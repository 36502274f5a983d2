// Names of RDF/XML: the namespaces, the RDF syntax terms and which of them may
// name node elements, property elements and attributes.
#pragma once

#include <string_view>

namespace rdf::io::rdfxml {

inline constexpr std::string_view RDF_NS = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view XML_NS = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view ITS_NS = "http://www.w3.org/2005/11/its";

inline constexpr std::string_view RDF_RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#RDF";
inline constexpr std::string_view RDF_DESCRIPTION =
    "http://www.w3.org/1999/02/22-rdf-syntax-ns#Description";
inline constexpr std::string_view RDF_LI = "http://www.w3.org/1999/02/22-rdf-syntax-ns#li";
inline constexpr std::string_view RDF_TYPE = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
inline constexpr std::string_view RDF_STATEMENT =
    "http://www.w3.org/1999/02/22-rdf-syntax-ns#Statement";
inline constexpr std::string_view RDF_SUBJECT =
    "http://www.w3.org/1999/02/22-rdf-syntax-ns#subject";
inline constexpr std::string_view RDF_PREDICATE =
    "http://www.w3.org/1999/02/22-rdf-syntax-ns#predicate";
inline constexpr std::string_view RDF_OBJECT = "http://www.w3.org/1999/02/22-rdf-syntax-ns#object";
inline constexpr std::string_view RDF_REIFIES =
    "http://www.w3.org/1999/02/22-rdf-syntax-ns#reifies";
inline constexpr std::string_view RDF_FIRST = "http://www.w3.org/1999/02/22-rdf-syntax-ns#first";
inline constexpr std::string_view RDF_REST = "http://www.w3.org/1999/02/22-rdf-syntax-ns#rest";
inline constexpr std::string_view RDF_NIL = "http://www.w3.org/1999/02/22-rdf-syntax-ns#nil";
inline constexpr std::string_view RDF_XML_LITERAL =
    "http://www.w3.org/1999/02/22-rdf-syntax-ns#XMLLiteral";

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
