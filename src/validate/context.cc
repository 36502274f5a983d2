// The result cap, the recursion guard's release and the pooled result lists.
#include "src/validate/context.h"

#include <algorithm>
#include <atomic>

namespace shacl {

uint64_t new_config_serial() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

bool counts_toward_cap(const RunConfig& config, Severity severity) {
  if (!config.counted_severities) return true;
  const std::vector<Severity>& counted = *config.counted_severities;
  if (counted.empty()) {
    const Vocabulary& v = config.vocabulary;
    return severity == v.sh_Violation || severity == v.sh_Warning || severity == v.sh_Info;
  }
  return std::find(counted.begin(), counted.end(), severity) != counted.end();
}

uint64_t counted_results(const RunConfig& config, const ResultList& results) {
  if (!config.counted_severities) return results.size();
  uint64_t n = 0;
  for (const ValidationResult& r : results) n += counts_toward_cap(config, r.severity) ? 1 : 0;
  return n;
}

namespace {
uint64_t cap_limit(const RunConfig& config) { return std::max<uint64_t>(config.max_results, 1); }
}  // namespace

bool cap_reached(const RunConfig& config, const ResultList& results) {
  if (!config.has_max_results) return false;
  return counted_results(config, results) >= cap_limit(config);
}

bool CapCounter::reached(const RunConfig& config, const ResultList& results) {
  if (!config.has_max_results) return false;
  if (!config.counted_severities) return results.size() >= cap_limit(config);
  for (; scanned < results.size(); ++scanned) {
    counted += counts_toward_cap(config, results[scanned].severity) ? 1 : 0;
  }
  return counted >= cap_limit(config);
}

PooledResults::PooledResults(ValidationContext& context) : context_(context) {
  if (context.lists_used == context.lists.size()) {
    context.lists.push_back(std::make_unique<ResultList>());
  }
  list_ = context.lists[context.lists_used++].get();
}

PooledResults::~PooledResults() {
  list_->clear();
  --context_.lists_used;
}

void release_guard(ValidationContext& context, uint64_t mark) {
  if (mark > context.in_progress.size()) {
    internal_failure("a recursion guard mark lies beyond the pairs in progress");
  }
  for (size_t i = mark; i < context.in_progress.size(); ++i) {
    const ShapeNodePair& p = context.in_progress[i];
    context.in_progress_set.erase(guard_key(p.shape, p.node));
  }
  context.in_progress.resize(mark);
}

}  // namespace shacl
