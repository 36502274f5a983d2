// RdfGraph: insertion-ordered triple set with an index of positions hashed by value.
#include "lib/term/rdf_graph.h"

#include <algorithm>
#include <string_view>

#include "absl/hash/hash.h"

namespace rdf {

// Keeps triples in insertion order in a heap-held Store with their cached hashes, and indexes them
// with a hash set of uint32 positions into that vector. The index's hasher and equality hold the
// Store pointer and resolve each position through it. A Probe carries a triple pointer and a
// precomputed hash, which allows lookup by value without storing the triple first. hash_term tags
// each term kind with its variant index and recurses into triple terms.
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
    : store_(std::make_unique<Store>()),
      index_(0, IndexHash{store_.get()}, IndexEq{store_.get()}) {}

RdfGraph::RdfGraph(const RdfGraph& other)
    : store_(std::make_unique<Store>(*other.store_)),
      index_(0, IndexHash{store_.get()}, IndexEq{store_.get()}) {
  // The index's functors must point at this graph's own Store, so every position is inserted again
  // instead of copying the other index.
  hash_detail::make_room(index_, store_->triples.size());
  for (uint32_t i = 0; i < store_->triples.size(); ++i) index_.insert(i);
}

RdfGraph& RdfGraph::operator=(const RdfGraph& other) {
  if (this != &other) *this = RdfGraph(other);
  return *this;
}

bool RdfGraph::insert(RdfTriple triple) {
  const Probe probe{&triple, hash_triple(triple)};
  // Room first, in the vectors and the index: the index marks its slot before the lambda runs,
  // so nothing in the lambda may throw (moving a triple does not).
  std::vector<RdfTriple>& triples = store_->triples;
  if (triples.size() == triples.capacity())
    triples.reserve(std::max<size_t>(16, 2 * triples.size()));
  std::vector<size_t>& hashes = store_->hashes;
  if (hashes.size() == hashes.capacity()) hashes.reserve(std::max<size_t>(16, 2 * hashes.size()));
  hash_detail::make_room(index_);
  bool added = false;
  // lazy_emplace runs the lambda only when no equal triple is indexed; for a duplicate, nothing is
  // stored and added stays false.
  index_.lazy_emplace(probe, [&](const auto& construct) {
    store_->triples.push_back(std::move(triple));
    store_->hashes.push_back(probe.hash);
    construct(static_cast<uint32_t>(store_->triples.size() - 1));
    added = true;
  });
  return added;
}

bool RdfGraph::contains(const RdfTriple& triple) const {
  return index_.contains(Probe{&triple, hash_triple(triple)});
}

void RdfGraph::reserve(size_t count) {
  store_->triples.reserve(count);
  store_->hashes.reserve(count);
  // Grows the index only by the positions it does not already hold.
  if (count > index_.size()) hash_detail::make_room(index_, count - index_.size());
}

bool operator==(const RdfGraph& a, const RdfGraph& b) {
  // insert refuses duplicates, so equal sizes plus every triple of a being found in b means the
  // two sets are equal.
  if (a.size() != b.size()) return false;
  for (const RdfTriple& t : a.triples()) {
    if (!b.contains(t)) return false;
  }
  return true;
}

}  // namespace rdf
