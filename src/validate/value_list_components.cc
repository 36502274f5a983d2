// sh:hasValue, sh:in, sh:rootClass, the list components and sh:uniqueValuesFor.
#include <algorithm>
#include <numeric>

#include "src/validate/components.h"
#include "src/valueset/class_membership.h"

namespace shacl {
namespace {

template <typename Fails>
Outcome check_list_length(const ConstraintCall& call, TermId component, Fails fails) {
  return for_each_list_value(
      call, component, [&](size_t i, TermId v, const std::vector<TermId>& members) -> Outcome {
        // Each list value whose member count fails gets its own value result, which keeps the list
        // node v.
        if (fails(members.size())) call.value_result(i, component, v);
        return {};
      });
}

}  // namespace

Outcome evaluate_component(const ConstraintCall& call, const constraint::HasValue& c) {
  const ValueSet& set = call.values;
  for (size_t i = 0; i < set.size(); ++i) {
    std::span<const TermId> row = set.row(i);
    // binary_search relies on each row being sorted ascending by TermId; a focus node with no
    // values always fails.
    if (!std::binary_search(row.begin(), row.end(), c.value)) {
      call.focus_result(i, call.vocab().sh_HasValueConstraintComponent);
    }
  }
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::In& c) {
  check_each_value(call, call.vocab().sh_InConstraintComponent, [&](TermId v) {
    // A linear scan by TermId: the value passes only when it is the very same term as a listed
    // one.
    return std::find(c.values.begin(), c.values.end(), v) != c.values.end();
  });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::RootClass& c) {
  // The context's buffer is reused across calls, so it must be cleared before the closure is
  // appended.
  std::vector<TermId>& closure = call.context.others;
  closure.clear();
  append_subclass_closure(call.data(), call.vocab(), c.root, closure, call.context.worklist);
  // Sorted so that each value's test is a binary search instead of a scan of the closure.
  std::sort(closure.begin(), closure.end());
  check_each_value(call, call.vocab().sh_RootClassConstraintComponent,
                   [&](TermId v) { return std::binary_search(closure.begin(), closure.end(), v); });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::MinListLength& c) {
  return check_list_length(call, call.vocab().sh_MinListLengthConstraintComponent,
                           [&](size_t n) { return n < c.length; });
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::MaxListLength& c) {
  return check_list_length(call, call.vocab().sh_MaxListLengthConstraintComponent,
                           [&](size_t n) { return n > c.length; });
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::UniqueMembers&) {
  const TermId component = call.vocab().sh_UniqueMembersConstraintComponent;
  // Declared outside the lambda so their storage is reused across list values; both are cleared
  // for each list.
  std::vector<TermId> seen;
  std::vector<TermId> repeated;
  return for_each_list_value(
      call, component, [&](size_t i, TermId v, const std::vector<TermId>& members) -> Outcome {
        seen.clear();
        repeated.clear();
        for (TermId m : members) {
          if (std::find(seen.begin(), seen.end(), m) == seen.end()) {
            seen.push_back(m);
          } else if (std::find(repeated.begin(), repeated.end(), m) == repeated.end()) {
            repeated.push_back(m);
          }
        }
        if (repeated.empty()) return {};
        // One value result for the list, holding one detail per repeated member, each with the
        // focus node of row i.
        ValidationResult& r = call.value_result(i, component, v);
        for (TermId m : repeated) {
          ValidationResult detail = new_result(call.shape, component, call.values.focus_nodes[i]);
          detail.value = m;
          r.details.push_back(std::move(detail));
        }
        return {};
      });
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::UniqueValuesFor& c) {
  const ValueSet& set = call.values;
  const size_t n = set.size();
  // Key of focus node i: its value lists, one per path, each preceded by its length.
  std::vector<std::vector<TermId>> keys(n);
  // A focus node with no value on some path takes no part and clashes with nobody.
  std::vector<bool> takes_part(n, true);
  std::vector<TermId> values;
  for (size_t i = 0; i < n; ++i) {
    for (const Path& path : c.paths) {
      sorted_path_values(values, call.data(), set.focus_nodes[i], path);
      if (values.empty()) takes_part[i] = false;
      // The length prefix keeps path boundaries apart: lists [1 2] and [3] give 2 1 2 1 3, while
      // [1] and [2 3] give 1 1 2 2 3, though both concatenate to 1 2 3.
      keys[i].push_back(static_cast<TermId>(values.size()));
      keys[i].insert(keys[i].end(), values.begin(), values.end());
    }
  }
  // Equal keys end up side by side; every member of a group of two or more clashes.
  std::vector<size_t> order;
  for (size_t i = 0; i < n; ++i) {
    if (takes_part[i]) order.push_back(i);
  }
  // Keys compare lexicographically as vectors, so equal keys sort next to each other.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<bool> clashes(n, false);
  for (size_t k = 0; k + 1 < order.size(); ++k) {
    // Both neighbours are marked, so in a run of three equal keys all three clash.
    if (keys[order[k]] == keys[order[k + 1]]) clashes[order[k]] = clashes[order[k + 1]] = true;
  }
  for (size_t i = 0; i < n; ++i) {
    // Each clashing focus node gets one result, however many others it clashes with.
    if (clashes[i]) call.focus_result(i, call.vocab().sh_UniqueValuesForConstraintComponent);
  }
  return {};
}

}  // namespace shacl
