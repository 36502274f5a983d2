// SparqlDataset: the view through which the SPARQL engine reads the validator's graphs for
// one query. The data graph is the default graph; the shapes graph may be exposed as the one
// named graph SHAPES_GRAPH_IRI. Ids are the store's TermIds, extended by query-local ids
// (the store's term count + i) for terms the store lacks: constants of the query and values
// it computes.
//
//   SparqlDataset view(data_graph, store);
//   view.expose_shapes_graph(shapes_graph);     // optional
//   auto result = rdf::sparql::evaluate_query(query, view, initial);
//
// A view belongs to one thread and must outlive the results read through it; it may serve one
// query or every query of a run on that thread. It never changes the store or the graphs; its
// only growing state is the list of local terms. Terms the store gains after the view was made
// are local terms to it: its store ids are those below the store's term count at that time.
#pragma once

#include <optional>
#include <vector>

#include "lib/sparql/dataset.h"
#include "lib/term/rdf_term.h"
#include "lib/util/hash_containers.h"
#include "src/store/graph.h"
#include "src/store/interner.h"

namespace shacl {

class SparqlDataset final : public rdf::sparql::Dataset {
 public:
  SparqlDataset(const Graph& data_graph, const TermStore& store);
  SparqlDataset(const SparqlDataset&) = delete;
  SparqlDataset& operator=(const SparqlDataset&) = delete;

  // Makes `shapes_graph` visible as the named graph SHAPES_GRAPH_IRI (its id: the store's, or
  // a local one when the store lacks the IRI).
  void expose_shapes_graph(const Graph& shapes_graph);

  void quads_for_pattern(std::optional<rdf::sparql::TermId> subject,
                         std::optional<rdf::sparql::TermId> predicate,
                         std::optional<rdf::sparql::TermId> object,
                         rdf::sparql::GraphSelector graph,
                         std::vector<rdf::sparql::Quad>& out) override;
  // The store's id of the term (blank nodes in exported form), else its local id.
  rdf::sparql::TermId encode_term(rdf::RdfTerm term) override;
  // A store term in exported form, or a copy of a local term.
  rdf::RdfTerm decode_term(rdf::sparql::TermId id) override;

  // The local id of `term`, appended when no equal local term exists.
  TermId add_local_term(rdf::RdfTerm term);

  // The number of local terms, and the dropping of those added after that number was read:
  // a view that serves many queries keeps the terms of their plans and drops what each
  // evaluation made once its solutions are read.
  size_t local_count() const { return local_terms_.size(); }
  void drop_local_terms(size_t keep);

  std::optional<TermId> shapes_graph_name() const { return shapes_graph_name_; }
  // The first local id.
  TermId first_local_id() const { return store_term_count_; }

 private:
  // Guards the local terms against overlapping use: readers count up, a writer is alone.
  class UseGuard;

  std::optional<TermId> shapes_graph_name_;
  const Graph& data_graph_;
  const TermStore& store_;
  const Graph* shapes_graph_ = nullptr;
  std::vector<rdf::RdfTerm> local_terms_;
  struct TermHash {
    size_t operator()(const rdf::RdfTerm& t) const;
  };
  rdf::HashMap<rdf::RdfTerm, uint32_t, TermHash> local_index_;
  TermId store_term_count_;
  int readers_ = 0;
  bool writing_ = false;
};

}  // namespace shacl
