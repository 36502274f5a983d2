// Property path evaluation.
#include "lib/sparql/eval/paths.h"

#include <algorithm>
#include <deque>

#include "lib/util/hash_containers.h"

namespace rdf::sparql {
namespace {

using Pairs = std::vector<std::pair<TermId, TermId>>;

// Removes duplicates from pairs[from..] in place, keeping first occurrences in their order;
// entries before from are never touched, even when a later entry equals one of them.
void keep_distinct(Pairs& pairs, size_t from) {
  rdf::HashSet<std::pair<TermId, TermId>> seen;
  size_t keep = from;
  for (size_t i = from; i < pairs.size(); ++i) {
    if (seen.insert(pairs[i]).second) pairs[keep++] = pairs[i];
  }
  pairs.resize(keep);
}

}  // namespace

// The graph's node list is fetched on first use and kept for the lifetime of this evaluator.
const std::vector<TermId>& PathEvaluator::nodes() {
  if (!nodes_) {
    nodes_.emplace();
    ex_.graph_nodes(graph_, row_, *nodes_);
  }
  return *nodes_;
}

// A node not in loose_ends_ may always pair with itself in a zero-length step; a node in it may do
// so only if it occurs as subject or object of some quad in the graph.
bool PathEvaluator::may_stay(TermId node) {
  if (std::find(loose_ends_.begin(), loose_ends_.end(), node) == loose_ends_.end()) return true;
  std::vector<Quad> quads;
  ex_.lookup(node, std::nullopt, std::nullopt, graph_, row_, quads);
  if (!quads.empty()) return true;
  ex_.lookup(std::nullopt, std::nullopt, node, graph_, row_, quads);
  return !quads.empty();
}

// Breadth-first search over path steps from start, appending each newly reached node once;
// backward follows steps from object to subject. Start is marked visited only when it is included,
// so otherwise a cycle can report it. Example: with edges a→b→a and include_start false, the
// output is b, then a.
void PathEvaluator::closure(uint32_t path, TermId start, bool include_start, bool backward,
                            std::vector<TermId>& out) {
  rdf::HashSet<TermId> visited;
  std::deque<TermId> frontier{start};
  if (include_start && may_stay(start)) {
    visited.insert(start);
    out.push_back(start);
  }
  Pairs step;
  while (!frontier.empty()) {
    TermId node = frontier.front();
    frontier.pop_front();
    step.clear();
    if (backward) {
      evaluate(path, std::nullopt, node, step);
    } else {
      evaluate(path, node, std::nullopt, step);
    }
    for (const auto& [a, b] : step) {
      TermId reached = backward ? a : b;
      if (visited.insert(reached).second) {
        out.push_back(reached);
        frontier.push_back(reached);
      }
    }
  }
}

// Appends every (start, end) pair linked by path, with x and y restricting the ends when present;
// pairs already in out are kept.
void PathEvaluator::evaluate(uint32_t path, std::optional<TermId> x, std::optional<TermId> y,
                             Pairs& out) {
  const CPath& p = ex_.plan().paths[path];
  switch (p.kind) {
    case CPath::Kind::Link: {
      std::vector<Quad> quads;
      ex_.lookup(x, p.iri, y, graph_, row_, quads);
      for (const Quad& q : quads) out.emplace_back(q.subject, q.object);
      return;
    }
    case CPath::Kind::Negated: {
      std::vector<Quad> quads;
      // Negated property set: every quad between the ends, except those whose predicate is listed.
      ex_.lookup(x, std::nullopt, y, graph_, row_, quads);
      for (const Quad& q : quads) {
        if (std::find(p.iris.begin(), p.iris.end(), q.predicate) != p.iris.end()) continue;
        out.emplace_back(q.subject, q.object);
      }
      return;
    }
    case CPath::Kind::Inverse: {
      // Inverse evaluates the inner path with the end constraints swapped, then swaps each new
      // pair back.
      size_t from = out.size();
      evaluate(p.a, y, x, out);
      for (size_t i = from; i < out.size(); ++i) std::swap(out[i].first, out[i].second);
      return;
    }
    // Alternative concatenates both branches without removing duplicates.
    case CPath::Kind::Alternative:
      evaluate(p.a, x, y, out);
      evaluate(p.b, x, y, out);
      return;
    case CPath::Kind::Sequence: {
      // Joins the two steps through their middle node, from the fixed end.
      Pairs first;
      rdf::HashMap<TermId, Pairs> seconds;
      // With x bound, or neither end bound, the first step runs forward and the second runs once
      // per distinct middle node, memoized in seconds. With only y bound, the second step runs
      // first, backward from y.
      if (x || !y) {
        evaluate(p.a, x, std::nullopt, first);
        for (const auto& [start, middle] : first) {
          auto [it, inserted] = seconds.try_emplace(middle);
          if (inserted) evaluate(p.b, middle, y, it->second);
          for (const auto& [m, end] : it->second) out.emplace_back(start, end);
        }
      } else {
        evaluate(p.b, std::nullopt, y, first);
        for (const auto& [middle, end] : first) {
          auto [it, inserted] = seconds.try_emplace(middle);
          if (inserted) evaluate(p.a, std::nullopt, middle, it->second);
          for (const auto& [start, m] : it->second) out.emplace_back(start, end);
        }
      }
      return;
    }
    case CPath::Kind::ZeroOrOne: {
      size_t from = out.size();
      if (x) {
        // The zero-length pair (x, x) is added only when y is absent or equal to x and the node
        // may stay; keep_distinct drops it if the one-step pairs repeat it.
        if ((!y || *y == *x) && may_stay(*x) && (!y || may_stay(*y))) out.emplace_back(*x, *x);
        evaluate(p.a, x, y, out);
      } else if (y) {
        if (may_stay(*y)) out.emplace_back(*y, *y);
        evaluate(p.a, x, y, out);
      } else {
        // With both ends open, every graph node pairs with itself.
        for (TermId n : nodes()) out.emplace_back(n, n);
        evaluate(p.a, x, y, out);
      }
      keep_distinct(out, from);
      return;
    }
    case CPath::Kind::ZeroOrMore:
    case CPath::Kind::OneOrMore: {
      bool zero = p.kind == CPath::Kind::ZeroOrMore;
      std::vector<TermId> reached;
      if (x) {
        // From a bound x the closure runs forward, and y, if present, filters the reached nodes.
        closure(p.a, *x, zero, false, reached);
        for (TermId n : reached) {
          if (!y || *y == n) out.emplace_back(*x, n);
        }
      } else if (y) {
        // With only y bound, a backward closure from y gives the start nodes.
        closure(p.a, *y, zero, true, reached);
        for (TermId n : reached) out.emplace_back(n, *y);
      } else {
        // With both ends open, one closure runs from each graph node.
        std::vector<TermId> starts = nodes();
        for (TermId start : starts) {
          reached.clear();
          closure(p.a, start, zero, false, reached);
          for (TermId n : reached) out.emplace_back(start, n);
        }
      }
      return;
    }
  }
}

}  // namespace rdf::sparql
