// MemoryDataset: a Dataset held in memory, with sorted indexes per graph. For
// the engine's own tests, the W3C runner and the benchmarks.
//
//   MemoryDataset data;
//   data.add(s, p, o);                 // default graph
//   data.add(s, p, o, &graph_name);    // a named graph
//   data.build();                      // before the first query
//
// Literals whose language tags differ only in case are one term (RDF 1.2); it
// keeps the form first seen.
#pragma once

#include <array>
#include <vector>

#include "lib/sparql/dataset.h"
#include "lib/util/hash_containers.h"

namespace rdf::sparql {

class MemoryDataset : public Dataset {
 public:
  MemoryDataset();
  ~MemoryDataset() override;

  // Adds a quad (duplicates are dropped by build()). `graph` null: default graph.
  void add(const RdfTerm& subject, const RdfTerm& predicate, const RdfTerm& object,
           const RdfTerm* graph = nullptr);
  // Sorts the indexes; call after the last add and before querying.
  void build();

  void quads_for_pattern(std::optional<TermId> subject, std::optional<TermId> predicate,
                         std::optional<TermId> object, GraphSelector graph,
                         std::vector<Quad>& out) override;
  TermId encode_term(RdfTerm term) override;
  RdfTerm decode_term(TermId id) override;

  size_t term_count() const { return terms_.size(); }

 private:
  using Triple = std::array<TermId, 3>;
  // One graph: its triples sorted in three orders (s p o, p o s, o s p), each
  // stored with its positions rotated so that a lookup is one binary search.
  struct GraphIndex {
    TermId name = NO_TERM_ID;
    std::vector<Triple> spo, pos, osp;
  };
  struct TermHash {
    size_t operator()(const RdfTerm& t) const;
  };

  GraphIndex& graph_for(TermId name);
  void lookup(const GraphIndex& g, std::optional<TermId> s, std::optional<TermId> p,
              std::optional<TermId> o, std::vector<Quad>& out) const;

  std::vector<RdfTerm> terms_;
  rdf::HashMap<RdfTerm, TermId, TermHash> ids_;
  std::vector<GraphIndex> graphs_;  // [0] is the default graph; named graphs in order of addition
};

}  // namespace rdf::sparql
