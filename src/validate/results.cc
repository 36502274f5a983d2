// Building results and the total result order.
#include "src/validate/results.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "oneapi/tbb/parallel_sort.h"
#include "oneapi/tbb/task_arena.h"

namespace shacl {
namespace {

// Absent sorts before every present id.
std::strong_ordering compare_optional(const std::optional<TermId>& a,
                                      const std::optional<TermId>& b) {
  // Comparing has_value() puts an absent value (false) before a present one (true).
  if (a.has_value() != b.has_value()) return a.has_value() <=> b.has_value();
  if (!a) return std::strong_ordering::equal;
  return *a <=> *b;
}

// A result's key: its focus node, then its value (none before any); and its position.
struct SortKey {
  // Focus node in the high 32 bits; value + 1 in the low 32 bits, with 0 for no value, so no value
  // sorts first, matching compare_results.
  uint64_t key;
  uint32_t index;
};

// From this many results on, one thread sorts the keys by radix.
constexpr size_t RADIX_MIN_SORT = 4096;

// Sorts `keys` by key, stably: least significant 16 bits first, a pass per 16 bits that are not
// the same in every key.
void radix_sort(std::vector<SortKey>& keys) {
  constexpr int DIGIT_BITS = 16;
  constexpr size_t DIGITS = size_t{1} << DIGIT_BITS;
  uint64_t differing = 0;
  // Collects every bit that differs from the first key; a 16-bit digit where no key differs needs
  // no pass.
  for (const SortKey& k : keys) differing |= k.key ^ keys.front().key;
  std::vector<SortKey> buffer(keys.size());
  std::vector<size_t> starts(DIGITS);
  for (int shift = 0; shift < 64; shift += DIGIT_BITS) {
    if (((differing >> shift) & (DIGITS - 1)) == 0) continue;
    std::fill(starts.begin(), starts.end(), 0);
    for (const SortKey& k : keys) ++starts[(k.key >> shift) & (DIGITS - 1)];
    size_t sum = 0;
    // Turns digit counts into start offsets, for example counts [2,0,3] into [0,2,2].
    for (size_t& s : starts) sum += std::exchange(s, sum);
    // The scatter keeps keys with equal digits in their current order, which makes each pass
    // stable and lets later passes build on earlier ones.
    for (const SortKey& k : keys) buffer[starts[(k.key >> shift) & (DIGITS - 1)]++] = k;
    keys.swap(buffer);
  }
}

}  // namespace

ValidationResult new_result(const Shape& shape, TermId component, TermId focus_node) {
  ValidationResult result;
  result.focus_node = focus_node;
  result.path = shape.path_node;
  result.source_shape = shape.node;
  result.component = component;
  result.severity = shape.severity;
  // A component-specific severity overrides the shape's.
  if (!shape.component_severities.empty()) {
    auto it = shape.component_severities.find(component);
    if (it != shape.component_severities.end()) result.severity = it->second;
  }
  // A pointer defers copying the messages until the list (shape-wide or per component) is chosen.
  const std::vector<TermId>* messages = &shape.messages;
  if (!shape.component_messages.empty()) {
    auto it = shape.component_messages.find(component);
    if (it != shape.component_messages.end()) messages = &it->second;
  }
  result.messages = *messages;
  return result;
}

std::strong_ordering compare_results(const ValidationResult& a, const ValidationResult& b) {
  if (auto c = a.focus_node <=> b.focus_node; c != 0) return c;
  if (auto c = compare_optional(a.value, b.value); c != 0) return c;
  if (auto c = compare_optional(a.path, b.path); c != 0) return c;
  if (auto c = compare_optional(a.source_shape, b.source_shape); c != 0) return c;
  if (auto c = compare_optional(a.source_constraint, b.source_constraint); c != 0) return c;
  if (auto c = a.component <=> b.component; c != 0) return c;
  if (auto c = a.severity <=> b.severity; c != 0) return c;
  if (auto c = a.messages <=> b.messages; c != 0) return c;
  return compare_result_lists(a.details, b.details);
}

std::strong_ordering compare_result_lists(const ResultList& a, const ResultList& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (auto c = compare_results(a[i], b[i]); c != 0) return c;
  }
  return a.size() <=> b.size();
}

std::vector<uint32_t> result_order(const ResultList& results, uint32_t threads) {
  const size_t n = results.size();
  if (n > UINT32_MAX) throw std::length_error("too many results");
  std::vector<SortKey> keys(n);
  for (size_t i = 0; i < n; ++i) {
    const ValidationResult& r = results[i];
    // The key encodes the first two criteria of compare_results. Sorting by key and then by the
    // full comparison therefore gives the same total order as compare_results alone.
    keys[i] = {(uint64_t{r.focus_node} << 32) | (r.value ? uint64_t{*r.value} + 1 : 0),
               static_cast<uint32_t>(i)};
  }
  auto by_result = [&](const SortKey& a, const SortKey& b) {
    return compare_results(results[a.index], results[b.index]) < 0;
  };
  auto less = [&](const SortKey& a, const SortKey& b) {
    if (a.key != b.key) return a.key < b.key;
    return by_result(a, b);
  };
  if (threads >= 2 && n >= PARALLEL_MIN_SORT) {
    // The arena limits parallel_sort to `threads` workers.
    tbb::task_arena arena(static_cast<int>(threads));
    arena.execute([&] { tbb::parallel_sort(keys.begin(), keys.end(), less); });
  } else if (n < RADIX_MIN_SORT) {
    std::sort(keys.begin(), keys.end(), less);
  } else {
    // By key in linear passes, then each run of equal keys by the results themselves.
    radix_sort(keys);
    // The radix pass orders by key only; each run of equal keys is then ordered by the full result
    // comparison.
    for (size_t start = 0, end = 0; start < n; start = end) {
      end = start + 1;
      while (end < n && keys[end].key == keys[start].key) ++end;
      if (end - start > 1) std::sort(keys.begin() + start, keys.begin() + end, by_result);
    }
  }
  std::vector<uint32_t> order(n);
  // The output lists the original positions of the results in sorted order.
  for (size_t i = 0; i < n; ++i) order[i] = keys[i].index;
  return order;
}

}  // namespace shacl
