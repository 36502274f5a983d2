// Value sets: for a batch of focus nodes, the value nodes of each focus node, stored flat.
//
//   ValueSet set = path_value_set(path, focus_nodes, data_graph);
//   for (size_t i = 0; i < set.size(); ++i)
//     for (TermId v : set.row(i)) ...          // ascending, no duplicates
//
// Row i holds the values of focus node i: values[offsets[i] .. offsets[i + 1]). A batch that
// holds a node twice has two identical rows. The fill_ forms reuse the caller's buffers, so a
// driver that validates batch after batch allocates nothing once its buffers have grown.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "src/path/path.h"
#include "src/store/term.h"

namespace shacl {

struct Graph;

struct ValueSet {
  std::vector<TermId> focus_nodes;
  std::vector<uint32_t> offsets{0};
  std::vector<TermId> values;

  size_t size() const { return focus_nodes.size(); }
  bool empty() const { return focus_nodes.empty(); }
  std::span<const TermId> row(size_t i) const {
    return std::span<const TermId>(values).subspan(offsets[i], offsets[i + 1] - offsets[i]);
  }
  // Back to the empty batch, keeping the capacity.
  void clear() {
    focus_nodes.clear();
    offsets.assign(1, 0);
    values.clear();
  }
};

// A value set under construction: rows are opened, filled in any order and closed.
struct ValueSetBuilder {
  ValueSet set;
  uint64_t row_start = 0;
  bool row_open = false;

  void open_row(TermId focus_node) {
    set.focus_nodes.push_back(focus_node);
    row_start = set.values.size();
    row_open = true;
  }
  void add(TermId value) { set.values.push_back(value); }
};

// objects_of (graph.h) tuned for the few rows a subject of ordinary data has: a short row run is
// scanned instead of bisected. Same triples, same order.
std::span<const Triple> scan_objects(const Graph& graph, TermId subject, TermId predicate);

// Sorts the open row ascending, drops repeated nodes and records the row's end.
void close_value_row(ValueSetBuilder& builder);

// Sorts values[start..] of `set` ascending, drops repeats, records the row's end. The row
// step of close_value_row for a set filled in place.
void close_row(ValueSet& set, size_t start);

// The values of `path` from each node of the batch over `graph`. Never fails.
ValueSet path_value_set(const Path& path, std::span<const TermId> nodes, const Graph& graph);

// Buffers of one path evaluation, kept between batches.
struct PathScratch {
  std::vector<PathPair> inputs;
  std::vector<PathPair> reached;
};

// path_value_set into `out` (cleared first).
void fill_path_value_set(const Path& path, std::span<const TermId> nodes, const Graph& graph,
                         ValueSet& out, PathScratch& scratch);

// Appends the values of `path` from `node`, ascending and without repeats, after whatever
// `out` holds (the earlier contents are left as they are).
void path_values(const Path& path, TermId node, const Graph& graph, std::vector<TermId>& out);

// `out` cleared, then path_values: a fresh ascending list without repeats.
void sorted_path_values(std::vector<TermId>& out, const Graph& graph, TermId node,
                        const Path& path);

}  // namespace shacl
