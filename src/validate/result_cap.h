// ResultCap: the cap on the results of a run and every rule it follows.
//
//   config.cap = ResultCap{.max_results = 5, .counted_severities = blocking};
//   if (config.cap->reached(results, vocab)) stop();        // while validating
//   config.cap->cut(results, vocab);                        // once the run has produced
//
// A run without a cap has none (std::optional). With one, validation stops as soon as the run
// holds max_results counted results, and the run keeps the results up to and including the one
// that made the count reach it. A cap of 0 keeps nothing, yet validation goes on until one counted
// result exists (it stops as a cap of 1 does), so that conformance is still decided right. Any
// cap keeps the run on the calling thread: stopping and cutting need the results one after
// another in production order, which only the sequential road makes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "src/store/vocabulary.h"
#include "src/validate/results.h"

namespace shacl {

struct ResultCap {
  uint64_t max_results = 0;
  // Absent: every result counts toward the cap. Present: only these severities; an empty
  // list stands for sh:Violation, sh:Warning and sh:Info.
  std::optional<std::vector<Severity>> counted_severities;

  // Whether a result of `severity` counts toward the cap.
  bool counts(Severity severity, const Vocabulary& vocabulary) const;
  // The results of `results` that count toward the cap.
  uint64_t counted(const ResultList& results, const Vocabulary& vocabulary) const;
  // How many counted results stop validation: max_results, and one for a cap of 0.
  uint64_t stop_count() const { return std::max<uint64_t>(max_results, 1); }
  // Whether `results` holds as many counted results as stop validation.
  bool reached(const ResultList& results, const Vocabulary& vocabulary) const {
    return counted(results, vocabulary) >= stop_count();
  }
  // Keeps everything up to and including the result that makes the count reach max_results
  // (nothing for a cap of 0).
  void cut(ResultList& results, const Vocabulary& vocabulary) const;
  // Whether a run under `cap` must take the sequential road: under any cap.
  static bool keeps_one_thread(const std::optional<ResultCap>& cap) { return cap.has_value(); }
};

}  // namespace shacl
