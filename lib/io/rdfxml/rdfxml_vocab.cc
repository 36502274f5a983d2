// Names of RDF/XML: splitting expat names and the grammar's name classes.
#include "lib/io/rdfxml/rdfxml_vocab.h"

#include <array>

namespace rdf::io::rdfxml {

namespace {

// Local names that only the syntax uses, including RDF 1.2's annotation, annotationNodeID and
// version.
constexpr std::array<std::string_view, 10> CORE_SYNTAX_TERMS = {
    "RDF",       "ID",       "about",  "annotation", "annotationNodeID",
    "parseType", "resource", "nodeID", "datatype",   "version"};

bool is_core_syntax_term(std::string_view local) {
  for (std::string_view t : CORE_SYNTAX_TERMS)
    if (t == local) return true;
  return false;
}

// OR-ing with 0x20 folds ASCII case, so "XML", "Xml" and "xml" all match.
bool starts_with_xml(std::string_view s) {
  return s.size() >= 3 && (s[0] | 0x20) == 'x' && (s[1] | 0x20) == 'm' && (s[2] | 0x20) == 'l';
}

// The local name of an RDF-namespace IRI, or nullopt-like empty flag.
bool rdf_local(std::string_view iri, std::string_view& local) {
  // On false, local is left untouched.
  if (!iri.starts_with(RDF_NS)) return false;
  local = iri.substr(RDF_NS.size());
  return true;
}

}  // namespace

// For "ns\1local\1p", the first separator ends ns and the second starts the prefix. With no
// separator, the whole name is local and ns stays empty.
QName split_name(std::string_view name) {
  QName q;
  size_t a = name.find(NAME_SEPARATOR);
  if (a == std::string_view::npos) {
    q.local = name;
    return q;
  }
  q.ns = name.substr(0, a);
  size_t b = name.find(NAME_SEPARATOR, a + 1);
  if (b == std::string_view::npos) {
    q.local = name.substr(a + 1);
  } else {
    q.local = name.substr(a + 1, b - a - 1);
    q.prefix = name.substr(b + 1);
  }
  return q;
}

// A prefix decides alone. Otherwise only names in no namespace count, so an unprefixed "xmlA" in
// some namespace is allowed.
bool is_reserved_xml_name(const QName& name) {
  if (!name.prefix.empty()) return starts_with_xml(name.prefix);
  return name.ns.empty() && starts_with_xml(name.local);
}

bool is_old_term(std::string_view local) {
  return local == "aboutEach" || local == "aboutEachPrefix" || local == "bagID";
}

bool is_node_element_iri(std::string_view iri) {
  std::string_view local;
  // IRIs outside the RDF namespace always qualify. Inside it, node elements also refuse rdf:li,
  // while property elements refuse rdf:Description instead.
  if (!rdf_local(iri, local)) return true;
  return !is_core_syntax_term(local) && local != "li" && !is_old_term(local);
}

bool is_property_element_iri(std::string_view iri) {
  std::string_view local;
  if (!rdf_local(iri, local)) return true;
  return !is_core_syntax_term(local) && local != "Description" && !is_old_term(local);
}

}  // namespace rdf::io::rdfxml
