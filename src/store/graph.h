// Graph: an immutable set of triples in three sorted copies, each with a row-offset index.
//
//   Graph g = build_graph(std::move(triples));        // duplicates and any order allowed
//   for (const Triple& t : objects_of(g, s, p)) ...   // t.object ascending
//   for (const Triple& t : subjects_of(g, p, o)) ...  // t.subject ascending
//   std::optional<TermId> o = first_object(g, s, p);  // the smallest object
//   auto members = read_list(g, head, vocabulary);    // an RDF collection, or none
//
// Every copy holds the same triples (fields keep their meaning); only the order differs.
// Lookups are an index step plus at most two binary searches; they return views into
// the graph and never fail. A built graph is never changed, so threads share it freely.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "src/store/id_table.h"
#include "src/store/term.h"
#include "src/store/uninitialized_vector.h"
#include "src/store/vocabulary.h"

namespace shacl {

// A graph holds at most this many triples ("a graph is indexed by u32 row offsets").
inline constexpr uint64_t MAX_GRAPH_TRIPLES = 0xFFFFFFFE;

// The three orders: by (subject, predicate, object), (predicate, object, subject) and
// (object, subject, predicate). The first column of a copy is its key.
enum class GraphCopy : uint8_t { Spo, Pos, Osp };

// Offsets of the rows of each key in a copy sorted on its key: the rows of key k are
// [offsets[k - base_key], offsets[k - base_key + 1]). Empty for an empty copy.
struct RowIndex {
  UninitializedVector<uint32_t> offsets;
  uint32_t base_key = 0;
};

// The buffers of the copies that build_graph makes (pos and osp): sized without being
// cleared, then written whole.
using TripleRows = UninitializedVector<Triple>;

struct Graph {
  std::vector<Triple> spo;  // sorted by (subject, predicate, object), no duplicates
  TripleRows pos;           // the same triples sorted by (predicate, object, subject)
  TripleRows osp;           // the same triples sorted by (object, subject, predicate)
  RowIndex spo_index;       // keyed by subject
  RowIndex pos_index;       // keyed by predicate
  RowIndex osp_index;       // keyed by object
};

// Builds the graph from `triples` (taken over; it becomes the spo copy). More than
// MAX_GRAPH_TRIPLES distinct triples is an internal failure.
Graph build_graph(std::vector<Triple> triples);

// The index of rows sorted on the key column of `copy`.
RowIndex build_row_index(std::span<const Triple> rows, GraphCopy copy);

// The key column of `copy` in `t`: subject for Spo, predicate for Pos, object for Osp.
inline TermId key_of(const Triple& t, GraphCopy copy) {
  return copy == GraphCopy::Spo ? t.subject : copy == GraphCopy::Pos ? t.predicate : t.object;
}

inline size_t triple_count(const Graph& graph) { return graph.spo.size(); }

// All rows of `copy` whose key is `key`, in that copy's order.
std::span<const Triple> rows_of(const Graph& graph, GraphCopy copy, TermId key);

// Hints for a walk over many keys at random places: the index slot of `key` in `copy`, and the
// first and last of its rows (which reads that slot, so it comes a few keys later). Neither
// changes anything nor fails; a key outside the index asks for nothing.
inline const RowIndex& row_index(const Graph& graph, GraphCopy copy) {
  return copy == GraphCopy::Spo ? graph.spo_index
         : copy == GraphCopy::Pos ? graph.pos_index
                                  : graph.osp_index;
}
inline void prefetch_index_slot(const Graph& graph, GraphCopy copy, TermId key) {
  const RowIndex& index = row_index(graph, copy);
  const size_t slot = size_t{key} - index.base_key;
  if (key >= index.base_key && slot + 1 < index.offsets.size()) {
    prefetch_line(&index.offsets[slot]);
  }
}
inline void prefetch_rows(const Graph& graph, GraphCopy copy, TermId key) {
  const RowIndex& index = row_index(graph, copy);
  const size_t slot = size_t{key} - index.base_key;
  if (key < index.base_key || slot + 1 >= index.offsets.size()) return;
  const uint32_t first = index.offsets[slot], end = index.offsets[slot + 1];
  if (first == end) return;
  const Triple* rows = copy == GraphCopy::Spo   ? graph.spo.data()
                       : copy == GraphCopy::Pos ? graph.pos.data()
                                                : graph.osp.data();
  prefetch_line(rows + first);
  prefetch_line(rows + end - 1);
}

// The triples (subject, predicate, *), objects ascending.
std::span<const Triple> objects_of(const Graph& graph, TermId subject, TermId predicate);

// The triples (*, predicate, object), subjects ascending.
std::span<const Triple> subjects_of(const Graph& graph, TermId predicate, TermId object);

// The smallest object of (subject, predicate, *).
std::optional<TermId> first_object(const Graph& graph, TermId subject, TermId predicate);

// The members of the RDF collection at `head` (rdf:nil gives an empty list); none when a
// node lacks rdf:first or rdf:rest, or the list runs on longer than the graph could hold
// (a cycle). A node with several values uses the smallest of each.
std::optional<std::vector<TermId>> read_list(const Graph& graph, TermId head,
                                             const Vocabulary& vocabulary);

}  // namespace shacl
