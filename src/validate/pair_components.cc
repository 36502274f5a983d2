// sh:equals, sh:disjoint, sh:subsetOf, sh:lessThan and sh:lessThanOrEquals: the value nodes of
// a focus node against the values of a second path from the same node.
#include <algorithm>

#include "src/datatypes/compare.h"
#include "src/validate/components.h"

namespace shacl {
namespace {

bool contains(std::span<const TermId> sorted, TermId node) {
  return std::binary_search(sorted.begin(), sorted.end(), node);
}

// Calls `visit(i, row, others)` for every focus node i with the ascending values of `path`
// from that node. Empty rows are visited only for sh:equals; the others find nothing there.
template <typename Visit>
void for_each_with_others(const ConstraintCall& call, const Path& path, bool empty_rows,
                          Visit visit) {
  std::vector<TermId>& others = call.context.others;
  const ValueSet& set = call.values;
  for (size_t i = 0; i < set.size(); ++i) {
    if (!empty_rows && set.offsets[i] == set.offsets[i + 1]) continue;
    sorted_path_values(others, call.data(), set.focus_nodes[i], path);
    visit(i, set.row(i), std::span<const TermId>(others));
  }
}

// Every (value, other) pair whose order is not one of the allowed fails with the value.
template <typename Allowed>
void check_less_than(const ConstraintCall& call, const Path& path, TermId component,
                     Allowed allowed) {
  for_each_with_others(call, path, false, [&](size_t i, auto row, auto others) {
    for (TermId v : row) {
      for (TermId o : others) {
        PartialOrder order = compare_literals(v, o, call.terms(), call.vocab());
        if (!order || !allowed(*order)) call.value_result(i, component, v);
      }
    }
  });
}

}  // namespace

Outcome evaluate_component(const ConstraintCall& call, const constraint::Equals& c) {
  const TermId component = call.vocab().sh_EqualsConstraintComponent;
  for_each_with_others(call, c.path, true, [&](size_t i, auto row, auto others) {
    for (TermId v : row) {
      if (!contains(others, v)) call.value_result(i, component, v);
    }
    for (TermId o : others) {
      if (!contains(row, o)) call.value_result(i, component, o);
    }
  });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::Disjoint& c) {
  const TermId component = call.vocab().sh_DisjointConstraintComponent;
  for_each_with_others(call, c.path, false, [&](size_t i, auto row, auto others) {
    for (TermId v : row) {
      if (contains(others, v)) call.value_result(i, component, v);
    }
  });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::SubsetOf& c) {
  const TermId component = call.vocab().sh_SubsetOfConstraintComponent;
  for_each_with_others(call, c.path, false, [&](size_t i, auto row, auto others) {
    for (TermId v : row) {
      if (!contains(others, v)) call.value_result(i, component, v);
    }
  });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::LessThan& c) {
  check_less_than(call, c.path, call.vocab().sh_LessThanConstraintComponent,
                  [](Order o) { return o == Order::Less; });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::LessThanOrEquals& c) {
  check_less_than(call, c.path, call.vocab().sh_LessThanOrEqualsConstraintComponent,
                  [](Order o) { return o == Order::Less || o == Order::Equal; });
  return {};
}

}  // namespace shacl
