// ValidationResult: one finding of the engine in ids of the run's store, and the result order.
//
//   ValidationResult r = new_result(shape, vocab.sh_MinCountConstraintComponent, focus);
//   r.value = v;                       // components complete what they need
//   results.push_back(std::move(r));
//   std::sort(results.begin(), results.end(), result_less);
//
// The result order compares field by field: focus node, value, path, source shape, source
// constraint (absent before present, ids as unsigned numbers), component, severity, messages
// (ids, lexicographically) and details (lexicographically by this same order).
#pragma once

#include <compare>
#include <optional>
#include <span>
#include <vector>

#include "src/shapes/shape_set.h"
#include "src/store/term.h"

namespace shacl {

// The TermId of a severity IRI: sh:Violation, sh:Warning, sh:Info or any IRI a shape names.
using Severity = TermId;

struct ValidationResult {
  TermId focus_node = NO_TERM;
  std::optional<TermId> value;
  std::optional<TermId> path;
  std::optional<TermId> source_shape;
  std::optional<TermId> source_constraint;
  TermId component = NO_TERM;
  Severity severity = NO_TERM;
  std::vector<TermId> messages;
  std::vector<ValidationResult> details;
};

using ResultList = std::vector<ValidationResult>;

// A result of `shape` for `component` on `focus_node`, with the shape's severity and messages
// (or its overrides for the component), its path node and its node as source shape.
ValidationResult new_result(const Shape& shape, TermId component, TermId focus_node);

std::strong_ordering compare_results(const ValidationResult& a, const ValidationResult& b);
std::strong_ordering compare_result_lists(const ResultList& a, const ResultList& b);

inline bool result_less(const ValidationResult& a, const ValidationResult& b) {
  return compare_results(a, b) < 0;
}
inline bool operator==(const ValidationResult& a, const ValidationResult& b) {
  return compare_results(a, b) == 0;
}

// From this many results on, result_order sorts on the worker pool.
inline constexpr size_t PARALLEL_MIN_SORT = 4096;

// The positions of `results` in the result order: sorted by keys of focus node and value first,
// by the whole order between results whose keys are equal; on the worker pool (at most
// `threads` at once) when there are two threads or more and many results. Results equal in the
// order are equal in every field, so what the order gives is the same on any number of threads.
std::vector<uint32_t> result_order(const ResultList& results, uint32_t threads);

// Results taken in an order: results[order[i]], or results[i] when there is no order.
struct OrderedResults {
  std::span<const ValidationResult> results;
  std::span<const uint32_t> order;

  size_t size() const { return results.size(); }
  const ValidationResult& operator[](size_t i) const {
    return order.empty() ? results[i] : results[order[i]];
  }
};

}  // namespace shacl
