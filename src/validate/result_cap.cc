// The result cap's rules: which results count, when validation stops, what the run keeps.
#include "src/validate/result_cap.h"

namespace shacl {

// With no list, every result counts. With an empty list, only sh:Violation, sh:Warning and sh:Info
// count.
bool ResultCap::counts(Severity severity, const Vocabulary& vocabulary) const {
  if (!counted_severities) return true;
  const std::vector<Severity>& counted = *counted_severities;
  if (counted.empty()) {
    const Vocabulary& v = vocabulary;
    return severity == v.sh_Violation || severity == v.sh_Warning || severity == v.sh_Info;
  }
  return std::find(counted.begin(), counted.end(), severity) != counted.end();
}

uint64_t ResultCap::counted(const ResultList& results, const Vocabulary& vocabulary) const {
  if (!counted_severities) return results.size();
  uint64_t n = 0;
  for (const ValidationResult& r : results) n += counts(r.severity, vocabulary) ? 1 : 0;
  return n;
}

void ResultCap::cut(ResultList& results, const Vocabulary& vocabulary) const {
  // A cap of 0 keeps no results.
  if (max_results == 0) {
    results.clear();
    return;
  }
  uint64_t n = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    if (!counts(results[i].severity, vocabulary)) continue;
    // This erases everything after the result that brought the count to max_results; with fewer
    // counted results, nothing is cut. For max 2 with only Violation counted, [Info, Violation,
    // Violation, Violation] keeps the first three.
    if (++n == max_results) {
      results.erase(results.begin() + static_cast<std::ptrdiff_t>(i) + 1, results.end());
      return;
    }
  }
}

}  // namespace shacl
