// The dataset view: quad lookups over the indexed graphs, term ids with query-local ids.
#include "src/sparql/dataset_view.h"

#include <algorithm>

#include "lib/term/rdf_graph.h"
#include "src/sparql/bindings.h"
#include "src/error/error.h"
#include "src/store/term_export.h"

namespace shacl {

namespace sp = rdf::sparql;

// This RAII guard around the local terms calls internal_failure on overlapping use: any use while
// a writer holds it, or a write while readers are counted. The destructor undoes exactly what the
// constructor did, and copying is deleted so that nothing is undone twice.
class SparqlDataset::UseGuard {
 public:
  UseGuard(SparqlDataset& view, bool write) : view_(view), write_(write) {
    if (view.writing_ || (write && view.readers_ > 0)) {
      internal_failure("overlapping use of the query-local terms of a SPARQL dataset view");
    }
    if (write) {
      view.writing_ = true;
    } else {
      ++view.readers_;
    }
  }
  ~UseGuard() {
    if (write_) {
      view_.writing_ = false;
    } else {
      --view_.readers_;
    }
  }
  UseGuard(const UseGuard&) = delete;
  UseGuard& operator=(const UseGuard&) = delete;

 private:
  SparqlDataset& view_;
  bool write_;
};

namespace {

// The triples of `graph` matching the given positions, in the order of the copy each lookup
// reads. Ids the graph cannot hold (local ids) match nothing.
void match(const Graph& graph, std::optional<TermId> s, std::optional<TermId> p,
           std::optional<TermId> o, TermId graph_name, std::vector<sp::Quad>& out) {
  // The fourth position of each quad is `graph_name`, which is NO_TERM_ID for the default graph.
  auto emit = [&](const Triple& t) {
    out.push_back(sp::Quad{t.subject, t.predicate, t.object, graph_name});
  };
  if (s) {
    std::span<const Triple> rows = rows_of(graph, GraphCopy::Spo, *s);
    if (p && o) {
      Triple key{*s, *p, *o};
      // With all three positions bound, a binary search replaces a scan, which relies on the
      // subject's Spo rows being sorted.
      if (std::binary_search(rows.begin(), rows.end(), key)) emit(key);
    } else if (p) {
      for (const Triple& t : objects_of(graph, *s, *p)) emit(t);
    } else {
      // This scans the subject's rows, filtered by object when it is bound.
      for (const Triple& t : rows) {
        if (!o || t.object == *o) emit(t);
      }
    }
    return;
  }
  if (p && o) {
    for (const Triple& t : subjects_of(graph, *p, *o)) emit(t);
  } else if (p) {
    // The predicate's rows, in subject-predicate-object order.
    std::span<const Triple> rows = rows_of(graph, GraphCopy::Pos, *p);
    // Only the quads appended here are sorted, so quads already in `out` keep their order. Their
    // predicate is the same, so subject then object gives subject-predicate-object order.
    size_t first = out.size();
    for (const Triple& t : rows) emit(t);
    std::sort(out.begin() + first, out.end(), [](const sp::Quad& a, const sp::Quad& b) {
      return a.subject != b.subject ? a.subject < b.subject : a.object < b.object;
    });
  } else if (o) {
    for (const Triple& t : rows_of(graph, GraphCopy::Osp, *o)) emit(t);
  } else {
    // When nothing is bound, every triple of the graph is emitted.
    for (const Triple& t : graph.spo) emit(t);
  }
}

}  // namespace

// The store's term count is taken once here, and ids at or above it are local for the life of the
// view.
SparqlDataset::SparqlDataset(const Graph& data_graph, const TermStore& store)
    : data_graph_(data_graph), store_(store), store_term_count_(term_count(store)) {}

void SparqlDataset::expose_shapes_graph(const Graph& shapes_graph) {
  rdf::RdfTerm name = rdf::make_iri(std::string(SHAPES_GRAPH_IRI));
  std::optional<TermId> id = find_iri_or_literal(store_, name);
  // The store's id is reused when it already holds the IRI. Otherwise a local id is used, and
  // add_local_term gives the same id back on a repeated call.
  shapes_graph_name_ = id ? *id : add_local_term(std::move(name));
  shapes_graph_ = &shapes_graph;
}

void SparqlDataset::quads_for_pattern(std::optional<sp::TermId> subject,
                                      std::optional<sp::TermId> predicate,
                                      std::optional<sp::TermId> object, sp::GraphSelector graph,
                                      std::vector<sp::Quad>& out) {
  // A local id names a term that no graph holds.
  for (const std::optional<sp::TermId>& id : {subject, predicate, object}) {
    // For example, with 100 store terms, id 100 is the first local id, so the pattern can match no
    // triple and nothing is added.
    if (id && *id >= store_term_count_) return;
  }
  const bool named = shapes_graph_ != nullptr && shapes_graph_name_.has_value();
  switch (graph.kind) {
    case sp::GraphSelector::Kind::Any:
      match(data_graph_, subject, predicate, object, sp::NO_TERM_ID, out);
      // Any selects the data graph's quads first, then the shapes graph's quads once it is
      // exposed.
      if (named) match(*shapes_graph_, subject, predicate, object, *shapes_graph_name_, out);
      break;
    case sp::GraphSelector::Kind::Default:
      match(data_graph_, subject, predicate, object, sp::NO_TERM_ID, out);
      break;
    case sp::GraphSelector::Kind::Named:
      // A named graph other than the shapes graph yields nothing.
      if (named && graph.graph == *shapes_graph_name_) {
        match(*shapes_graph_, subject, predicate, object, *shapes_graph_name_, out);
      }
      break;
  }
}

sp::TermId SparqlDataset::encode_term(rdf::RdfTerm term) {
  std::optional<TermId> id = find_term(store_, term);
  // A store id at or above the count was added after the view was made, so it is treated as local.
  // With a count of 100, a found id 105 gets a local id instead.
  if (id && *id < store_term_count_) return *id;
  return add_local_term(std::move(term));
}

rdf::RdfTerm SparqlDataset::decode_term(sp::TermId id) {
  if (id < store_term_count_) return export_term(store_, id);
  UseGuard guard(*this, false);
  size_t index = id - store_term_count_;
  // An index beyond the list is an id this view never handed out.
  if (index >= local_terms_.size()) internal_failure("a SPARQL id this view never gave out");
  return local_terms_[index];
}

TermId SparqlDataset::add_local_term(rdf::RdfTerm term) {
  UseGuard guard(*this, true);
  // The current size is offered as the index, and an equal term already present keeps its existing
  // index.
  auto [it, inserted] = local_index_.try_emplace(term, static_cast<uint32_t>(local_terms_.size()));
  if (inserted) {
    // The entry is erased before failing, so the index never names a term the list lacks.
    if (uint64_t{store_term_count_} + local_terms_.size() >= NO_TERM) {
      local_index_.erase(it);
      internal_failure("too many query-local terms for 32-bit ids");
    }
    local_terms_.push_back(std::move(term));
  }
  // For example, a count of 100 and index 2 give id 102.
  return store_term_count_ + it->second;
}

void SparqlDataset::drop_local_terms(size_t keep) {
  UseGuard guard(*this, true);
  // Terms are dropped from the back, so ids below `keep` stay valid, and the next new term reuses
  // id count plus `keep`.
  while (local_terms_.size() > keep) {
    local_index_.erase(local_terms_.back());
    local_terms_.pop_back();
  }
}

size_t SparqlDataset::TermHash::operator()(const rdf::RdfTerm& t) const {
  return rdf::hash_term(t);
}

}  // namespace shacl
