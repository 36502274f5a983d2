// Naming shapes-graph nodes in error messages: a breadth-first walk from a blank node against
// the direction of the triples, to the nearest IRI.
#include "src/store/node_name.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "lib/term/vocab.h"
#include "lib/util/hash_containers.h"
#include "lib/util/str_cat.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"

namespace shacl {
namespace {

// The most blank nodes the walk visits before it gives up and keeps the label.
constexpr size_t MAX_VISITED = 4096;

std::string property_name(const TermStore& store, TermId predicate) {
  const Term& term = term_record(store, predicate);
  if (!term.is_iri()) return ntriples_text(export_term(store, predicate));
  std::string_view iri = string_text(store, term.text());
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> PREFIXES = {{
      {SH_NS, "sh:"},
      {"http://www.w3.org/ns/shacl-node-expr#", "shnex:"},
      {rdf::RDF_NS, "rdf:"},
      {rdf::RDFS_NS, "rdfs:"},
      {rdf::OWL_NS, "owl:"},
      {rdf::XSD_NS, "xsd:"},
  }};
  for (const auto& [ns, prefix] : PREFIXES) {
    if (iri.starts_with(ns)) return rdf::str_cat(prefix, iri.substr(ns.size()));
  }
  return rdf::str_cat("<", iri, ">");
}

}  // namespace

std::string shapes_node_name(const Graph& graph, const TermStore& store, TermId node) {
  if (!term_record(store, node).is_blank()) return ntriples_text(export_term(store, node));
  // Each blank node met, with the triple that leads from it towards `node` (its object is the
  // node met before it); the start has none.
  struct Step {
    TermId node;
    size_t next;  // the entry of the triple's object; the start points at itself
    TermId predicate;
  };
  std::vector<Step> met = {{node, 0, NO_TERM}};
  rdf::HashSet<TermId> seen;
  seen.insert(node);
  for (size_t i = 0; i < met.size() && met.size() <= MAX_VISITED; ++i) {
    for (const Triple& t : rows_of(graph, GraphCopy::Osp, met[i].node)) {
      const Term& subject = term_record(store, t.subject);
      if (subject.is_iri()) {
        std::vector<std::string> properties = {property_name(store, t.predicate)};
        for (size_t at = i; at != 0; at = met[at].next) {
          properties.push_back(property_name(store, met[at].predicate));
        }
        std::string path;
        for (const std::string& p : properties) {
          if (!path.empty()) path += '/';
          path += p;
        }
        return rdf::str_cat(path, " of ", ntriples_text(export_term(store, t.subject)));
      }
      if (subject.is_blank() && seen.insert(t.subject).second) {
        met.push_back({t.subject, i, t.predicate});
      }
    }
  }
  return ntriples_text(export_term(store, node));
}

}  // namespace shacl
