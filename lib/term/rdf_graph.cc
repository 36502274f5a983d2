// RdfGraph: insertion-ordered triple set with an index of positions hashed by value.
#include "lib/term/rdf_graph.h"

#include <string_view>

#include "absl/hash/hash.h"

namespace rdf {

size_t hash_term(const RdfTerm& term) {
  switch (term.value.index()) {
    case 0:
      return absl::HashOf(0, std::string_view(term.iri().text));
    case 1:
      return absl::HashOf(1, std::string_view(term.blank().label));
    case 2: {
      const Literal& l = term.literal();
      return absl::HashOf(2, std::string_view(l.lexical), std::string_view(l.datatype),
                          std::string_view(l.language),
                          l.direction ? static_cast<int>(*l.direction) : -1);
    }
    default: {
      const TripleParts& t = *term.triple().parts;
      return absl::HashOf(3, hash_term(t.subject), hash_term(t.predicate), hash_term(t.object));
    }
  }
}

size_t hash_triple(const RdfTriple& triple) {
  return absl::HashOf(hash_term(triple.subject), hash_term(triple.predicate),
                      hash_term(triple.object));
}

RdfGraph::RdfGraph()
    : triples_(std::make_unique<std::vector<RdfTriple>>()),
      index_(0, IndexHash{triples_.get()}, IndexEq{triples_.get()}) {}

RdfGraph::RdfGraph(const RdfGraph& other)
    : triples_(std::make_unique<std::vector<RdfTriple>>(*other.triples_)),
      index_(other.index_.size(), IndexHash{triples_.get()}, IndexEq{triples_.get()}) {
  for (uint32_t i = 0; i < triples_->size(); ++i) index_.insert(i);
}

RdfGraph& RdfGraph::operator=(const RdfGraph& other) {
  if (this != &other) *this = RdfGraph(other);
  return *this;
}

bool RdfGraph::insert(RdfTriple triple) {
  if (index_.contains(triple)) return false;
  triples_->push_back(std::move(triple));
  index_.insert(static_cast<uint32_t>(triples_->size() - 1));
  return true;
}

bool RdfGraph::contains(const RdfTriple& triple) const { return index_.contains(triple); }

bool operator==(const RdfGraph& a, const RdfGraph& b) {
  if (a.size() != b.size()) return false;
  for (const RdfTriple& t : a.triples()) {
    if (!b.contains(t)) return false;
  }
  return true;
}

}  // namespace rdf
