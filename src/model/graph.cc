// Graph building (counting sorts over dense ids) and lookups.
#include "src/model/graph.h"

#include <algorithm>
#include <tuple>

#include "src/model/error.h"

namespace shacl {

namespace {

// Below this many rows, or when keys spread over more than KEY_SPREAD times the rows,
// comparison sorting beats counting.
constexpr size_t SMALL = 64;
constexpr uint64_t KEY_SPREAD = 4;

auto order_key(const Triple& t, GraphCopy copy) {
  switch (copy) {
    case GraphCopy::Spo:
      return std::tuple(t.subject, t.predicate, t.object);
    case GraphCopy::Pos:
      return std::tuple(t.predicate, t.object, t.subject);
    default:
      return std::tuple(t.object, t.subject, t.predicate);
  }
}

void comparison_sort(std::vector<Triple>& rows, GraphCopy copy) {
  std::sort(rows.begin(), rows.end(), [copy](const Triple& a, const Triple& b) {
    return order_key(a, copy) < order_key(b, copy);
  });
}

struct KeyRange {
  uint32_t low = 0;
  uint32_t high = 0;
  uint64_t size() const { return uint64_t{high} - low + 1; }
};

KeyRange key_range(std::span<const Triple> rows, GraphCopy copy) {
  KeyRange range{0xFFFFFFFF, 0};
  for (const Triple& t : rows) {
    TermId k = key_of(t, copy);
    range.low = std::min(range.low, k);
    range.high = std::max(range.high, k);
  }
  return range;
}

bool counting_pays(size_t rows, const KeyRange& range) {
  return rows >= SMALL && rows <= MAX_GRAPH_TRIPLES && range.size() <= KEY_SPREAD * rows + 1024;
}

// Stable counting sort of `in` on the key column of `copy` into `out`.
void counting_sort(std::span<const Triple> in, std::vector<Triple>& out, GraphCopy copy,
                   const KeyRange& range) {
  std::vector<uint32_t> next(range.size() + 1, 0);
  for (const Triple& t : in) ++next[key_of(t, copy) - range.low + 1];
  for (size_t i = 1; i < next.size(); ++i) next[i] += next[i - 1];
  out.resize(in.size());
  for (const Triple& t : in) out[next[key_of(t, copy) - range.low]++] = t;
}

// Sorts by (subject, predicate, object): by subject with counting when the ids are dense
// enough, then each subject's rows by (predicate, object).
void sort_spo(std::vector<Triple>& triples) {
  KeyRange range = key_range(triples, GraphCopy::Spo);
  if (!counting_pays(triples.size(), range)) return comparison_sort(triples, GraphCopy::Spo);
  std::vector<Triple> by_subject;
  counting_sort(triples, by_subject, GraphCopy::Spo, range);
  auto by_rest = [](const Triple& a, const Triple& b) {
    return a.predicate != b.predicate ? a.predicate < b.predicate : a.object < b.object;
  };
  for (size_t begin = 0; begin < by_subject.size();) {
    size_t end = begin + 1;
    while (end < by_subject.size() && by_subject[end].subject == by_subject[begin].subject) ++end;
    if (end - begin > 1) std::sort(by_subject.begin() + begin, by_subject.begin() + end, by_rest);
    begin = end;
  }
  triples = std::move(by_subject);
}

// `from` is sorted by the two columns that follow the key of `copy` (spo for osp, osp for
// pos); a stable sort on the key completes the order.
std::vector<Triple> resort(const std::vector<Triple>& from, GraphCopy copy) {
  std::vector<Triple> out;
  KeyRange range = key_range(from, copy);
  if (counting_pays(from.size(), range)) {
    counting_sort(from, out, copy, range);
  } else {
    out = from;
    comparison_sort(out, copy);
  }
  return out;
}

// The run of `rows` (all with one key) whose second column is `second`.
std::span<const Triple> second_column_run(std::span<const Triple> rows, GraphCopy copy,
                                          TermId second) {
  auto column = [copy](const Triple& t) {
    return copy == GraphCopy::Spo ? t.predicate : copy == GraphCopy::Pos ? t.object : t.subject;
  };
  auto lower = std::partition_point(rows.begin(), rows.end(),
                                    [&](const Triple& t) { return column(t) < second; });
  auto upper =
      std::partition_point(lower, rows.end(), [&](const Triple& t) { return column(t) == second; });
  return {lower, upper};
}

}  // namespace

Graph build_graph(std::vector<Triple> triples) {
  Graph graph;
  if (triples.size() >= 2) {
    sort_spo(triples);
    triples.erase(std::unique(triples.begin(), triples.end()), triples.end());
  }
  graph.spo = std::move(triples);
  if (graph.spo.size() > MAX_GRAPH_TRIPLES) {
    internal_failure("a graph is indexed by u32 row offsets");
  }
  // spo is ordered by (subject, predicate) within each object, so a stable sort on the
  // object gives osp; osp likewise gives pos.
  graph.osp = resort(graph.spo, GraphCopy::Osp);
  graph.pos = resort(graph.osp, GraphCopy::Pos);
  graph.spo_index = build_row_index(graph.spo, GraphCopy::Spo);
  graph.pos_index = build_row_index(graph.pos, GraphCopy::Pos);
  graph.osp_index = build_row_index(graph.osp, GraphCopy::Osp);
  return graph;
}

RowIndex build_row_index(std::span<const Triple> rows, GraphCopy copy) {
  RowIndex index;
  if (rows.empty()) return index;
  if (rows.size() > MAX_GRAPH_TRIPLES) internal_failure("a graph is indexed by u32 row offsets");
  index.base_key = key_of(rows.front(), copy);
  TermId last = key_of(rows.back(), copy);
  index.offsets.assign(size_t{last} - index.base_key + 2, 0);
  for (const Triple& t : rows) ++index.offsets[key_of(t, copy) - index.base_key + 1];
  for (size_t i = 1; i < index.offsets.size(); ++i) index.offsets[i] += index.offsets[i - 1];
  return index;
}

std::span<const Triple> rows_of(const Graph& graph, GraphCopy copy, TermId key) {
  const std::vector<Triple>& rows = copy == GraphCopy::Spo   ? graph.spo
                                    : copy == GraphCopy::Pos ? graph.pos
                                                             : graph.osp;
  const RowIndex& index = copy == GraphCopy::Spo   ? graph.spo_index
                          : copy == GraphCopy::Pos ? graph.pos_index
                                                   : graph.osp_index;
  if (key < index.base_key) return {};
  size_t slot = size_t{key} - index.base_key;
  if (slot + 1 >= index.offsets.size()) return {};
  return std::span<const Triple>(rows).subspan(index.offsets[slot],
                                               index.offsets[slot + 1] - index.offsets[slot]);
}

std::span<const Triple> objects_of(const Graph& graph, TermId subject, TermId predicate) {
  return second_column_run(rows_of(graph, GraphCopy::Spo, subject), GraphCopy::Spo, predicate);
}

std::span<const Triple> subjects_of(const Graph& graph, TermId predicate, TermId object) {
  return second_column_run(rows_of(graph, GraphCopy::Pos, predicate), GraphCopy::Pos, object);
}

std::optional<TermId> first_object(const Graph& graph, TermId subject, TermId predicate) {
  std::span<const Triple> rows = objects_of(graph, subject, predicate);
  if (rows.empty()) return std::nullopt;
  return rows.front().object;
}

std::optional<std::vector<TermId>> read_list(const Graph& graph, TermId head,
                                             const Vocabulary& vocabulary) {
  std::vector<TermId> members;
  TermId node = head;
  while (node != vocabulary.rdf_nil) {
    std::optional<TermId> first = first_object(graph, node, vocabulary.rdf_first);
    std::optional<TermId> rest = first_object(graph, node, vocabulary.rdf_rest);
    if (!first || !rest) return std::nullopt;
    members.push_back(*first);
    // A list longer than the graph has triples must revisit a node: a cycle.
    if (members.size() > triple_count(graph)) return std::nullopt;
    node = *rest;
  }
  return members;
}

}  // namespace shacl
