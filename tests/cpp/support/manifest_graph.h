// A W3C test manifest (or another small Turtle document of a suite) as triples, with look-ups
// by subject and predicate and RDF lists. Header only, so that any test folder can include it.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/io/turtle/parsers.h"
#include "lib/term/ntriples_text.h"
#include "lib/term/rdf_term.h"
#include "lib/util/str_cat.h"

namespace shacl::testing {

inline constexpr std::string_view MF_NS =
    "http://www.w3.org/2001/sw/DataAccess/tests/test-manifest#";
inline constexpr std::string_view RDF_NS = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

class ManifestGraph {
 public:
  explicit ManifestGraph(std::vector<rdf::RdfTriple> triples) : triples_(std::move(triples)) {
    for (size_t i = 0; i < triples_.size(); ++i) {
      by_subject_[rdf::ntriples_text(triples_[i].subject)].push_back(i);
    }
  }

  // The triples about `s`, in document order.
  std::vector<rdf::RdfTriple> about(const rdf::RdfTerm& s) const {
    std::vector<rdf::RdfTriple> out;
    auto found = by_subject_.find(rdf::ntriples_text(s));
    if (found != by_subject_.end()) {
      for (size_t i : found->second) out.push_back(triples_[i]);
    }
    return out;
  }
  std::vector<rdf::RdfTerm> objects(const rdf::RdfTerm& s, std::string_view p) const {
    std::vector<rdf::RdfTerm> out;
    for (const rdf::RdfTriple& t : about(s)) {
      if (t.predicate.is_iri() && t.predicate.iri().text == p) out.push_back(t.object);
    }
    return out;
  }
  // The first object of `s` and `p`.
  std::optional<rdf::RdfTerm> object(const rdf::RdfTerm& s, std::string_view p) const {
    auto all = objects(s, p);
    if (all.empty()) return std::nullopt;
    return all.front();
  }
  // The members of the RDF list at `head`; a broken or cyclic list ends where it breaks.
  std::vector<rdf::RdfTerm> list(rdf::RdfTerm head) const {
    const std::string nil = rdf::str_cat(RDF_NS, "nil");
    const std::string first_p = rdf::str_cat(RDF_NS, "first");
    const std::string rest_p = rdf::str_cat(RDF_NS, "rest");
    std::vector<rdf::RdfTerm> items;
    while (!(head.is_iri() && head.iri().text == nil) && items.size() < triples_.size()) {
      auto first = object(head, first_p);
      auto rest = object(head, rest_p);
      if (!first || !rest) break;
      items.push_back(*first);
      head = *rest;
    }
    return items;
  }
  // The subjects with rdf:type `type`, in document order.
  std::vector<rdf::RdfTerm> subjects_typed(std::string_view type) const {
    const std::string rdf_type = rdf::str_cat(RDF_NS, "type");
    std::vector<rdf::RdfTerm> out;
    for (const rdf::RdfTriple& t : triples_) {
      if (t.predicate.is_iri() && t.predicate.iri().text == rdf_type && t.object.is_iri() &&
          t.object.iri().text == type) {
        out.push_back(t.subject);
      }
    }
    return out;
  }
  const std::vector<rdf::RdfTriple>& triples() const { return triples_; }

 private:
  std::vector<rdf::RdfTriple> triples_;
  std::map<std::string, std::vector<size_t>> by_subject_;
};

// Parses a Turtle document into a graph; the parser's message when it does not parse.
inline std::expected<ManifestGraph, std::string> parse_manifest_graph(std::string_view text,
                                                                      std::string_view base) {
  std::vector<rdf::RdfTriple> triples;
  auto ok = rdf::io::parse_turtle(text, base,
                                  [&](const rdf::RdfTerm& s, const rdf::RdfTerm& p,
                                      const rdf::RdfTerm& o, const rdf::RdfTerm*) {
                                    triples.push_back(rdf::RdfTriple{s, p, o});
                                  });
  if (!ok) return std::unexpected(ok.error().message());
  return ManifestGraph(std::move(triples));
}

}  // namespace shacl::testing
