// Evaluation of a compiled path over a graph for a batch of focus nodes at once.
#include <algorithm>
#include <vector>

#include "src/path/path.h"
#include "src/store/graph.h"

namespace shacl {

namespace {

// Sorts by (origin, node) through the defaulted ordering, then drops adjacent repeats. Afterwards
// the vector is sorted and repeat-free, which binary_search and std::merge in eval_path_closure
// rely on.
void sort_unique(std::vector<PathPair>& pairs) {
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

// One predicate step. Pairs are grouped by node so that each node's rows are read once.
void eval_predicate(TermId predicate, std::span<const PathPair> inputs, const Graph& graph,
                    bool inverse, std::vector<PathPair>& out) {
  if (inputs.empty()) return;
  // A sorted copy: sorting by node, then origin, puts all pairs at one node next to each other.
  // Example: inputs {0,a},{1,b},{2,a} give groups a:[0,2] and b:[1], so a row a→x yields {0,x} and
  // {2,x} from one lookup.
  std::vector<PathPair> by_node(inputs.begin(), inputs.end());
  std::sort(by_node.begin(), by_node.end(), [](const PathPair& a, const PathPair& b) {
    return a.node != b.node ? a.node < b.node : a.origin < b.origin;
  });
  for (size_t begin = 0; begin < by_node.size();) {
    TermId node = by_node[begin].node;
    size_t end = begin + 1;
    while (end < by_node.size() && by_node[end].node == node) ++end;
    std::span<const Triple> rows =
        inverse ? subjects_of(graph, predicate, node) : objects_of(graph, node, predicate);
    for (const Triple& row : rows) {
      TermId value = inverse ? row.subject : row.object;
      for (size_t i = begin; i < end; ++i) out.push_back({by_node[i].origin, value});
    }
    begin = end;
  }
}

void eval_sequence(const std::vector<Path>& steps, std::span<const PathPair> inputs,
                   const Graph& graph, bool inverse, std::vector<PathPair>& out) {
  std::vector<PathPair> current(inputs.begin(), inputs.end());
  std::vector<PathPair> next;
  for (size_t k = 0; k < steps.size(); ++k) {
    // Inverting a sequence walks it from its last step, since ^(a/b) is ^b/^a.
    const Path& step = inverse ? steps[steps.size() - 1 - k] : steps[k];
    next.clear();
    eval_path(step, current, graph, inverse, next);
    // Deduplicating between steps keeps repeated pairs from multiplying through later steps.
    sort_unique(next);
    // Once a step reaches nothing, no later step can, so the sequence appends nothing to `out`.
    if (next.empty()) return;
    current.swap(next);
  }
  out.insert(out.end(), current.begin(), current.end());
}

}  // namespace

void eval_path(const Path& path, std::span<const PathPair> inputs, const Graph& graph, bool inverse,
               std::vector<PathPair>& out) {
  switch (path.kind) {
    case PathKind::Predicate:
      eval_predicate(path.iri, inputs, graph, inverse, out);
      return;
    case PathKind::Inverse:
      // Flips the direction for the inner path, so a doubled inverse walks forward again.
      eval_path(path.inner(), inputs, graph, !inverse, out);
      return;
    case PathKind::Sequence:
      eval_sequence(path.steps, inputs, graph, inverse, out);
      return;
    case PathKind::Alternative:
      for (const Path& branch : path.steps) eval_path(branch, inputs, graph, inverse, out);
      return;
    case PathKind::ZeroOrMore:
      // The zero-step case: each input reaches itself.
      out.insert(out.end(), inputs.begin(), inputs.end());
      eval_path_closure(path.inner(), inputs, graph, inverse, out);
      return;
    case PathKind::OneOrMore:
      eval_path_closure(path.inner(), inputs, graph, inverse, out);
      return;
    case PathKind::ZeroOrOne:
      out.insert(out.end(), inputs.begin(), inputs.end());
      eval_path(path.inner(), inputs, graph, inverse, out);
      return;
  }
}

void eval_path_closure(const Path& inner, std::span<const PathPair> inputs, const Graph& graph,
                       bool inverse, std::vector<PathPair>& out) {
  std::vector<PathPair> frontier(inputs.begin(), inputs.end());
  std::vector<PathPair> seen;
  std::vector<PathPair> reached;
  std::vector<PathPair> fresh;
  std::vector<PathPair> merged;
  while (true) {
    reached.clear();
    eval_path(inner, frontier, graph, inverse, reached);
    sort_unique(reached);
    if (reached.empty()) return;
    fresh.clear();
    for (const PathPair& p : reached) {
      // `seen` holds every pair already appended, kept sorted by the merge below. Inputs are not
      // put into it, so an input reached again through a cycle is still appended once, as
      // one-or-more requires.
      if (!std::binary_search(seen.begin(), seen.end(), p)) fresh.push_back(p);
    }
    // The loop ends once a round finds nothing new, so cycles in the graph stop it instead of
    // looping forever.
    if (fresh.empty()) return;
    out.insert(out.end(), fresh.begin(), fresh.end());
    merged.clear();
    std::merge(seen.begin(), seen.end(), fresh.begin(), fresh.end(), std::back_inserter(merged));
    seen.swap(merged);
    // Only pairs new in this round are expanded next; pairs seen earlier were expanded in their
    // own round.
    frontier.swap(fresh);
  }
}

}  // namespace shacl
