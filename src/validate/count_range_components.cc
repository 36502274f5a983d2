// sh:minCount, sh:maxCount and the four range components.
#include <optional>

#include "src/datatypes/compare.h"
#include "src/validate/components.h"

namespace shacl {
namespace {

// A value passes when its literal value compares with the bound's by an outcome `passes`
// accepts; incomparable values (other kinds, no value, an open time-zone order) fail. The
// bound's value is read once per call.
template <typename Passes>
void check_range(const ConstraintCall& call, TermId bound, TermId component, Passes passes) {
  // The store and vocabulary are taken once, outside the per-value test.
  const TermStore& store = call.terms();
  const Vocabulary& vocab = call.vocab();
  // If the bound has no literal value, every value node fails, because of the check at the start
  // of the lambda.
  const std::optional<LiteralValue> bound_value = literal_value(store, vocab, bound);
  check_each_value<Reads::Text>(call, component, [&](TermId v) {
    if (!bound_value) return false;
    std::optional<LiteralValue> value = literal_value(store, vocab, v);
    if (!value) return false;
    // The value is compared against the bound, not the other way round. For example,
    // sh:minExclusive 5 with value 7 gives Greater, which passes; value 5 gives Equal, which
    // fails. An empty PartialOrder means the two are incomparable, and the value fails.
    PartialOrder order = compare_literal_values(*value, *bound_value);
    return order.has_value() && passes(*order);
  });
}

// The count is the row length taken from the offsets, which have size()+1 entries. For example,
// offsets {0,2,2,5} give counts 2, 0 and 3. A failing count gives a focus result with no value.
template <typename Fails>
void check_counts(const ConstraintCall& call, TermId component, Fails fails) {
  const ValueSet& set = call.values;
  for (size_t i = 0; i < set.size(); ++i) {
    if (fails(set.offsets[i + 1] - set.offsets[i])) call.focus_result(i, component);
  }
}

}  // namespace

Outcome evaluate_component(const ConstraintCall& call, const constraint::MinCount& c) {
  // With sh:minCount 1, an empty row (count 0) fails.
  check_counts(call, call.vocab().sh_MinCountConstraintComponent,
               [&](uint32_t n) { return n < c.count; });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::MaxCount& c) {
  // With sh:maxCount 1, a row of 2 values fails, and an empty row passes.
  check_counts(call, call.vocab().sh_MaxCountConstraintComponent,
               [&](uint32_t n) { return n > c.count; });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::MinExclusive& c) {
  // Order is the value's order relative to the bound, so Greater means value > bound.
  check_range(call, c.bound, call.vocab().sh_MinExclusiveConstraintComponent,
              [](Order o) { return o == Order::Greater; });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::MinInclusive& c) {
  check_range(call, c.bound, call.vocab().sh_MinInclusiveConstraintComponent,
              [](Order o) { return o == Order::Greater || o == Order::Equal; });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::MaxExclusive& c) {
  check_range(call, c.bound, call.vocab().sh_MaxExclusiveConstraintComponent,
              [](Order o) { return o == Order::Less; });
  return {};
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::MaxInclusive& c) {
  check_range(call, c.bound, call.vocab().sh_MaxInclusiveConstraintComponent,
              [](Order o) { return o == Order::Less || o == Order::Equal; });
  return {};
}

}  // namespace shacl
