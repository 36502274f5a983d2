// The result cap, the recursion guard's release and the pooled result lists.
#include "src/validate/context.h"

#include <algorithm>
#include <atomic>

namespace shacl {

// Relaxed ordering is enough because only uniqueness matters. Counting starts at 1, so the zero
// that ValidationContext's serial fields start with never matches a built configuration.
uint64_t new_config_serial() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

bool CapCounter::reached(const RunConfig& config, const ResultList& results) {
  if (!config.cap) return false;
  const ResultCap& cap = *config.cap;
  // When every severity counts, the list size is the count and no scan is needed.
  if (!cap.counted_severities) return results.size() >= cap.stop_count();
  // This resumes at `scanned`, so each result is tested once across calls. It assumes the list
  // only grows between calls.
  for (; scanned < results.size(); ++scanned) {
    counted += cap.counts(results[scanned].severity, config.vocabulary) ? 1 : 0;
  }
  return counted >= cap.stop_count();
}

PooledResults::PooledResults(ValidationContext& context) : context_(context) {
  if (context.lists_used == context.lists.size()) {
    // The pool grows only when every list is in use. The unique_ptr keeps each list at a fixed
    // address while the vector reallocates.
    context.lists.push_back(std::make_unique<ResultList>());
  }
  list_ = context.lists[context.lists_used++].get();
}

PooledResults::~PooledResults() {
  // The list is cleared so the next borrower gets it empty. Because only the counter is
  // decremented, borrows must end in reverse order.
  list_->clear();
  --context_.lists_used;
}

void release_guard(ValidationContext& context, uint64_t mark) {
  if (mark > context.in_progress.size()) {
    internal_failure("a recursion guard mark lies beyond the pairs in progress");
  }
  // Only the hashed keys of pairs at or above `mark` are erased, then the list is cut back to
  // `mark`.
  for (size_t i = mark; i < context.in_progress.size(); ++i) {
    const ShapeNodePair& p = context.in_progress[i];
    context.in_progress_set.erase(guard_key(p.shape, p.node));
  }
  context.in_progress.resize(mark);
}

}  // namespace shacl
