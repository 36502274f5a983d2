// Evaluation of property paths (SPARQL 1.1 section 18.5): links, inverses,
// sequences and alternatives as multisets; zero-or-one, zero-or-more and
// one-or-more as the distinct nodes reached from each start, cycles ending.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "lib/sparql/eval/execution.h"

namespace rdf::sparql {

class PathEvaluator {
 public:
  PathEvaluator(Execution& ex, const GraphRef& graph, const Row& row)
      : ex_(ex), graph_(graph), row_(row) {}

  // An end given by a variable bound elsewhere rather than by a term of the
  // query: a zero-length path reaches it only when it is a node of the graph.
  void require_in_graph(TermId node) { loose_ends_.push_back(node); }

  // Appends every (x, y) that the path connects, with x and y fixed where given.
  void evaluate(uint32_t path, std::optional<TermId> x, std::optional<TermId> y,
                std::vector<std::pair<TermId, TermId>>& out);

 private:
  // The distinct nodes reached from `start` by repeating `path` (backward:
  // against its direction), `start` itself first when `include_start`.
  void closure(uint32_t path, TermId start, bool include_start, bool backward,
               std::vector<TermId>& out);
  const std::vector<TermId>& nodes();
  // False for a loose end that is neither subject nor object in the graph.
  bool may_stay(TermId node);

  Execution& ex_;
  GraphRef graph_;
  const Row& row_;
  std::optional<std::vector<TermId>> nodes_;
  std::vector<TermId> loose_ends_;
};

}  // namespace rdf::sparql
