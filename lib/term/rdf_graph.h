// RdfGraph: a set of RdfTriples held by value, visited in insertion order.
// The RDFS closure output is an RdfGraph (a report graph is a TextGraph, which
// holds the same triples in far less memory); writers take `graph.triples()`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "absl/container/flat_hash_set.h"
#include "lib/term/rdf_term.h"
#include "lib/util/hash_containers.h"

namespace rdf {

// Hash of a term by value; equal terms hash equally (triple terms by content).
size_t hash_term(const RdfTerm& term);
size_t hash_triple(const RdfTriple& triple);

class RdfGraph {
 public:
  RdfGraph();
  RdfGraph(const RdfGraph& other);
  RdfGraph& operator=(const RdfGraph& other);
  RdfGraph(RdfGraph&&) noexcept = default;
  RdfGraph& operator=(RdfGraph&&) noexcept = default;

  // Adds the triple unless present; true when it was added.
  bool insert(RdfTriple triple);
  bool contains(const RdfTriple& triple) const;
  // Makes room for `count` triples in all, so that inserting up to that many moves nothing.
  void reserve(size_t count);
  size_t size() const { return store_->triples.size(); }
  bool empty() const { return store_->triples.empty(); }
  // Every triple once, in insertion order.
  std::span<const RdfTriple> triples() const { return store_->triples; }

  friend bool operator==(const RdfGraph& a, const RdfGraph& b);

 private:
  // The triples in insertion order and the hash of each: the index holds positions, and
  // growing it reads the stored hashes rather than the triples.
  struct Store {
    std::vector<RdfTriple> triples;
    std::vector<size_t> hashes;
  };
  // A triple looked up with its hash computed once.
  struct Probe {
    const RdfTriple* triple;
    size_t hash;
  };
  // Positions hashed and compared by the triples they point at; transparent so that a probe
  // can be looked up.
  struct IndexHash {
    using is_transparent = void;
    const Store* store;
    size_t operator()(uint32_t i) const { return store->hashes[i]; }
    size_t operator()(const Probe& p) const { return p.hash; }
  };
  struct IndexEq {
    using is_transparent = void;
    const Store* store;
    bool operator()(uint32_t a, uint32_t b) const { return store->triples[a] == store->triples[b]; }
    bool operator()(uint32_t a, const Probe& b) const { return store->triples[a] == *b.triple; }
    bool operator()(const Probe& a, uint32_t b) const { return *a.triple == store->triples[b]; }
  };
  // The store lives on the heap so that the set's functors stay valid when the graph moves.
  std::unique_ptr<Store> store_;
  absl::flat_hash_set<uint32_t, IndexHash, IndexEq> index_;
};

}  // namespace rdf
