// Value sets from property paths: one path evaluation per batch, then rows by origin.
#include "src/valueset/value_set.h"

#include <algorithm>

#include "src/error/error.h"
#include "src/store/graph.h"

namespace shacl {
namespace {

// Row runs up to this length are scanned rather than bisected.
constexpr size_t SCAN_LIMIT = 24;

// Offsets are 32-bit; a value list beyond that cannot be indexed.
uint32_t row_end(const ValueSet& set) {
  // Offsets are uint32_t. A larger value list stops with an internal failure rather than storing a
  // truncated offset.
  if (set.values.size() > 0xFFFFFFFFu) internal_failure("a value set holds more than 2^32 values");
  return static_cast<uint32_t>(set.values.size());
}

// Rows of a Predicate path (or an inverse one): the graph's rows are already ascending and
// free of repeats, so they are copied as they are.
void fill_predicate_rows(TermId predicate, bool inverse, std::span<const TermId> nodes,
                         const Graph& graph, ValueSet& out) {
  // Nodes a few places ahead: the index slot first, its rows once the slot can have arrived.
  constexpr size_t SLOT_AHEAD = 12, ROWS_AHEAD = 6;
  // Writes one row per node, in the index's own order, with no close_row. Prefetching is done only
  // for the forward (Spo) direction.
  for (size_t i = 0; i < nodes.size(); ++i) {
    const TermId node = nodes[i];
    if (!inverse) {
      // The node 12 places ahead has its index slot fetched, and the node 6 places ahead has its
      // rows fetched. At i = 0, that is node 12's slot and node 6's rows. The bounds checks stop
      // at the end of the batch.
      if (i + SLOT_AHEAD < nodes.size()) {
        prefetch_index_slot(graph, GraphCopy::Spo, nodes[i + SLOT_AHEAD]);
      }
      if (i + ROWS_AHEAD < nodes.size()) {
        prefetch_rows(graph, GraphCopy::Spo, nodes[i + ROWS_AHEAD]);
      }
    }
    out.focus_nodes.push_back(node);
    if (inverse) {
      for (const Triple& t : subjects_of(graph, predicate, node)) out.values.push_back(t.subject);
    } else {
      for (const Triple& t : scan_objects(graph, node, predicate)) out.values.push_back(t.object);
    }
    // Pushing the end offset after each row keeps row i at values[offsets[i], offsets[i + 1]). A
    // node without values gets an empty row.
    out.offsets.push_back(row_end(out));
  }
}

}  // namespace

std::span<const Triple> scan_objects(const Graph& graph, TermId subject, TermId predicate) {
  std::span<const Triple> rows = rows_of(graph, GraphCopy::Spo, subject);
  // More than 24 rows for the subject falls back to the bisecting lookup.
  if (rows.size() > SCAN_LIMIT) return objects_of(graph, subject, predicate);
  size_t begin = 0;
  while (begin < rows.size() && rows[begin].predicate < predicate) ++begin;
  size_t end = begin;
  while (end < rows.size() && rows[end].predicate == predicate) ++end;
  return rows.subspan(begin, end - begin);
}

// `start` has to be where the open row began, that is, the last recorded offset. Otherwise values
// of the previous row would be re-sorted into this one.
void close_row(ValueSet& set, size_t start) {
  auto first = set.values.begin() + static_cast<std::ptrdiff_t>(start);
  std::sort(first, set.values.end());
  set.values.erase(std::unique(first, set.values.end()), set.values.end());
  set.offsets.push_back(row_end(set));
}

void close_value_row(ValueSetBuilder& builder) {
  close_row(builder.set, builder.row_start);
  builder.row_open = false;
}

void fill_path_value_set(const Path& path, std::span<const TermId> nodes, const Graph& graph,
                         ValueSet& out, PathScratch& scratch) {
  // Clearing resets `offsets` to {0}, which the rows written below build on.
  out.clear();
  if (path.kind == PathKind::Predicate) {
    fill_predicate_rows(path.iri, false, nodes, graph, out);
    return;
  }
  // An inverse of a plain predicate reads subjects straight from the index, so the general
  // evaluator is not needed.
  if (path.kind == PathKind::Inverse && path.inner().kind == PathKind::Predicate) {
    fill_predicate_rows(path.inner().iri, true, nodes, graph, out);
    return;
  }
  std::vector<PathPair>& inputs = scratch.inputs;
  std::vector<PathPair>& pairs = scratch.reached;
  inputs.clear();
  pairs.clear();
  for (size_t i = 0; i < nodes.size(); ++i) {
    // Each input carries its batch position as its origin, so the results can be grouped back by
    // focus node. A node listed twice gets two origins and so two identical rows.
    inputs.push_back(PathPair{static_cast<uint32_t>(i), nodes[i]});
  }
  eval_path(path, inputs, graph, false, pairs);
  // The grouping loop below takes pairs in ascending origin. The sort is skipped when eval_path
  // already returned them in order.
  if (!std::is_sorted(pairs.begin(), pairs.end())) std::sort(pairs.begin(), pairs.end());
  auto reached = pairs.begin();
  // unique drops repeated pairs, so no row holds a value twice. The tail left after `end` is
  // simply not read.
  auto end = std::unique(pairs.begin(), pairs.end());
  for (size_t i = 0; i < nodes.size(); ++i) {
    out.focus_nodes.push_back(nodes[i]);
    // With nodes [x, y] and pairs (0,a), (0,b), (1,a), values become [a, b, a] and offsets become
    // [0, 2, 3].
    while (reached != end && reached->origin == i) {
      out.values.push_back(reached->node);
      ++reached;
    }
    out.offsets.push_back(row_end(out));
  }
}

ValueSet path_value_set(const Path& path, std::span<const TermId> nodes, const Graph& graph) {
  ValueSet set;
  PathScratch scratch;
  fill_path_value_set(path, nodes, graph, set, scratch);
  return set;
}

// The two predicate fast paths append the index rows unchanged. The general path evaluates one
// input with origin 0 and sorts and deduplicates only the part it appended.
void path_values(const Path& path, TermId node, const Graph& graph, std::vector<TermId>& out) {
  if (path.kind == PathKind::Predicate) {
    for (const Triple& t : scan_objects(graph, node, path.iri)) out.push_back(t.object);
    return;
  }
  if (path.kind == PathKind::Inverse && path.inner().kind == PathKind::Predicate) {
    for (const Triple& t : subjects_of(graph, path.inner().iri, node)) out.push_back(t.subject);
    return;
  }
  std::vector<PathPair> pairs;
  PathPair input{0, node};
  eval_path(path, std::span<const PathPair>(&input, 1), graph, false, pairs);
  size_t start = out.size();
  for (const PathPair& p : pairs) out.push_back(p.node);
  auto first = out.begin() + static_cast<std::ptrdiff_t>(start);
  std::sort(first, out.end());
  out.erase(std::unique(first, out.end()), out.end());
}

void sorted_path_values(std::vector<TermId>& out, const Graph& graph, TermId node,
                        const Path& path) {
  out.clear();
  path_values(path, node, graph, out);
}

}  // namespace shacl
