// Node-list steps shared by the node-expression forms.
#include "src/nodeexpr/list_ops.h"

#include <algorithm>

#include "lib/util/hash_containers.h"
#include "src/datatypes/compare.h"
#include "src/nodeexpr/literals.h"
#include "src/store/term_export.h"

namespace shacl {

void sort_unique(NodeList& nodes) {
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
}

// The list is compacted in place: each node is written at the next kept slot the first time it is
// seen.
void distinct_in_order(NodeList& nodes) {
  rdf::HashSet<TermId> seen;
  size_t kept = 0;
  for (TermId node : nodes) {
    if (seen.insert(node).second) nodes[kept++] = node;
  }
  nodes.resize(kept);
}

namespace {

// Keeps the nodes whose presence in `other` equals `keep_present`.
void filter_by_presence(NodeList& nodes, std::span<const TermId> other, bool keep_present) {
  // Sorting a copy of `other` makes each lookup a binary search. Repeats in `nodes` share one
  // fate: with other [b], the list [a, b, b] becomes [b, b] when keeping and [a] when removing.
  std::vector<TermId> sorted(other.begin(), other.end());
  std::sort(sorted.begin(), sorted.end());
  size_t kept = 0;
  for (TermId node : nodes) {
    if (std::binary_search(sorted.begin(), sorted.end(), node) == keep_present) {
      nodes[kept++] = node;
    }
  }
  nodes.resize(kept);
}

}  // namespace

void retain_present(NodeList& nodes, std::span<const TermId> present) {
  filter_by_presence(nodes, present, true);
}

void remove_present(NodeList& nodes, std::span<const TermId> absent) {
  filter_by_presence(nodes, absent, false);
}

// An empty span gives true.
bool all_of_datatype(std::span<const TermId> nodes, TermId datatype, const TermStore& store) {
  return std::all_of(nodes.begin(), nodes.end(), [&](TermId node) {
    const Term& t = term_record(store, node);
    return t.is_literal() && t.datatype == datatype;
  });
}

double sum_as_double(std::span<const TermId> nodes, const TermStore& store) {
  // Under IEEE addition, -0.0 plus any x gives x, so starting there keeps the sign of a sum of
  // -0.0 values. An empty list gives -0.0.
  double total = -0.0;
  for (TermId node : nodes) {
    std::optional<std::string_view> text = term_text(store, node);
    if (!text) continue;
    if (std::optional<double> number = read_number(*text)) total += *number;
  }
  return total;
}

std::optional<TermId> numeric_extreme(std::span<const TermId> nodes, Extreme rule,
                                      const TermStore& store) {
  if (nodes.empty()) return std::nullopt;
  auto number_of = [&](TermId node) -> std::optional<double> {
    std::optional<std::string_view> text = term_text(store, node);
    if (!text) return std::nullopt;
    return read_number(*text);
  };
  // The first node is the starting candidate. When it is not a number it is returned as it is.
  TermId candidate = nodes[0];
  std::optional<double> best = number_of(candidate);
  for (TermId node : nodes.subspan(1)) {
    if (!best) break;  // a first node that is no number is never replaced
    std::optional<double> number = number_of(node);
    if (!number) continue;
    // With a NaN on either side both comparisons are false: min moves, max stays.
    bool replace = rule == Extreme::Min ? !(*number > *best) : *number > *best;
    if (replace) {
      candidate = node;
      best = number;
    }
  }
  return candidate;
}

bool is_lexically_true(TermId node, const TermStore& store) {
  std::optional<std::string_view> text = term_text(store, node);
  // Only the exact text "true" counts; this is a text comparison, not a datatype check.
  return text && *text == "true";
}

NodeList graph_nodes(const Graph& graph) {
  NodeList nodes;
  nodes.reserve(graph.spo.size());
  // Both copies are sorted on their key column, so a merge gives the ascending union.
  size_t i = 0, j = 0;
  auto push = [&](TermId node) {
    // Equal nodes arrive next to one another in the merged order, so comparing with the last node
    // pushed is enough to drop repeats.
    if (nodes.empty() || nodes.back() != node) nodes.push_back(node);
  };
  while (i < graph.spo.size() || j < graph.osp.size()) {
    // On a tie the subject is taken first, and the equal object is then dropped by push. For
    // example, subjects [1, 1, 4] and objects [2, 4] give [1, 2, 4].
    if (j == graph.osp.size() ||
        (i < graph.spo.size() && graph.spo[i].subject <= graph.osp[j].object)) {
      push(graph.spo[i++].subject);
    } else {
      push(graph.osp[j++].object);
    }
  }
  return nodes;
}

const ExprVariable* find_variable(std::span<const ExprVariable> variables, std::string_view name) {
  for (const ExprVariable& variable : variables) {
    // When two variables share a name, the first one in the span wins.
    if (variable.name == name) return &variable;
  }
  return nullptr;
}

namespace {

// Insertion sort: stable, and safe with a comparison that is no strict weak order.
template <typename Before>
void insertion_sort_keyed_nodes(std::vector<KeyedNode>& entries, Before before) {
  for (size_t i = 1; i < entries.size(); ++i) {
    KeyedNode entry = entries[i];
    size_t j = i;
    // The loop moves an entry left only while it is strictly before its neighbour, so equal or
    // incomparable entries keep their order.
    while (j > 0 && before(entry, entries[j - 1])) {
      entries[j] = entries[j - 1];
      --j;
    }
    entries[j] = entry;
  }
}

// Bottom-up merge sort: stable, and, unlike the library's sorts, safe when incomparable keys
// make the comparison inconsistent.
template <typename Before>
void merge_sort_keyed_nodes(std::vector<KeyedNode>& entries, Before before) {
  std::vector<KeyedNode> buffer(entries.size());
  for (size_t width = 1; width < entries.size(); width *= 2) {
    for (size_t left = 0; left < entries.size(); left += 2 * width) {
      size_t mid = std::min(left + width, entries.size());
      size_t right = std::min(left + 2 * width, entries.size());
      size_t a = left, b = mid, out = left;
      while (a < mid && b < right) {
        // The left entry wins unless the right one is strictly before it, which keeps the sort
        // stable.
        buffer[out++] = before(entries[b], entries[a]) ? entries[b++] : entries[a++];
      }
      while (a < mid) buffer[out++] = entries[a++];
      while (b < right) buffer[out++] = entries[b++];
    }
    // Each pass writes every index of the buffer, so swapping hands the merged runs back and
    // leaves the old entries to be overwritten.
    entries.swap(buffer);
  }
}

}  // namespace

void sort_keyed_nodes(std::vector<KeyedNode>& entries, bool descending, const TermStore& store,
                      const Vocabulary& vocabulary) {
  const PartialOrder wanted = descending ? Order::Greater : Order::Less;
  auto before = [&](const KeyedNode& a, const KeyedNode& b) {
    // Ascending, keyless entries come before keyed ones; descending, keyed entries come first.
    if (a.has_key != b.has_key) return descending ? a.has_key : b.has_key;
    if (!a.has_key) return false;
    // Equal or incomparable keys are never before one another, so those entries stay in their
    // input order.
    return compare_literals(a.key, b.key, store, vocabulary) == wanted;
  };
  // Lists of up to 20 entries use insertion sort; longer ones use the merge sort.
  if (entries.size() < 21) {
    insertion_sort_keyed_nodes(entries, before);
  } else {
    merge_sort_keyed_nodes(entries, before);
  }
}

}  // namespace shacl
