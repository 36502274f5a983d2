// RdfGraph: a set of RdfTriples held by value, visited in insertion order.
// The report graph and the RDFS closure output are RdfGraphs; writers take
// `graph.triples()`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "absl/container/flat_hash_set.h"
#include "lib/term/rdf_term.h"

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
  size_t size() const { return triples_->size(); }
  bool empty() const { return triples_->empty(); }
  // Every triple once, in insertion order.
  std::span<const RdfTriple> triples() const { return *triples_; }

  friend bool operator==(const RdfGraph& a, const RdfGraph& b);

 private:
  // Positions hashed and compared by the triples they point at; transparent so
  // that a triple by value can be looked up.
  struct IndexHash {
    using is_transparent = void;
    const std::vector<RdfTriple>* triples;
    size_t operator()(uint32_t i) const { return hash_triple((*triples)[i]); }
    size_t operator()(const RdfTriple& t) const { return hash_triple(t); }
  };
  struct IndexEq {
    using is_transparent = void;
    const std::vector<RdfTriple>* triples;
    bool operator()(uint32_t a, uint32_t b) const { return (*triples)[a] == (*triples)[b]; }
    bool operator()(uint32_t a, const RdfTriple& b) const { return (*triples)[a] == b; }
    bool operator()(const RdfTriple& a, uint32_t b) const { return a == (*triples)[b]; }
  };
  // The vector lives on the heap so that the set's functors stay valid when the graph moves.
  std::unique_ptr<std::vector<RdfTriple>> triples_;
  absl::flat_hash_set<uint32_t, IndexHash, IndexEq> index_;
};

}  // namespace rdf
