// One validation run over a RunConfig: the results produced, the cap, the order, the records,
// conformance and the report graph.
//
//   RunConfig config{...};  // the compiled shapes' parts, the data graph and the cap
//   auto report = run_validation(config, store, allow_warnings, reference_cycle, {});
//
// Focus nodes and shape validation per root shape (ascending ShapeId), then the nodes that
// data triples (x sh:shape s) assign to shapes; then the result cap, the sort, the records,
// conformance and the plan of the report graph. Large runs are split across the worker pool;
// their results equal those of the sequential road. The front door (src/validator.h) builds the
// configuration from compiled Shapes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "src/shapes/shape_set.h"
#include "src/error/error.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"
#include "src/validate/context.h"
#include "src/validate/report.h"

namespace shacl {

// What a run did, for tests and benchmarks.
struct RunStats {
  uint64_t work_items = 0;  // items handed to the worker pool; 0 on the calling thread alone
  // Seconds spent producing the results, putting them in order, and making the records and the
  // plan of the report graph.
  double produce_s = 0;
  double order_s = 0;
  double records_s = 0;
  double plan_s = 0;
};

struct RunOptions {
  // The hardware thread count the run plans its parallel road with (tests force it); the
  // platform's when absent.
  std::optional<uint32_t> threads;
  RunStats* stats = nullptr;  // filled when given
};

// `store` is a copy of the shapes' store with the data interned into it, from which the
// config's data graph was built; a cap counts the blocking severities of `allow_warnings`.
// `reference_cycle`: has_reference_cycle of the shape set. Returns the report
// or the first Error of the run.
std::expected<Report, Error> run_validation(const RunConfig& config, TermStore& store,
                                            bool allow_warnings, bool reference_cycle,
                                            const RunOptions& options);

// The severities that make a run non-conforming: sh:Violation, sh:Warning and sh:Info, or
// sh:Violation alone with allow_warnings. They are also the ones the cap counts.
std::vector<Severity> blocking_severities(const Vocabulary& vocab, bool allow_warnings);

// The results of a run in production order, before the cap cut: the roots (on the road
// `options` and the shapes allow), then the sh:shape assignments of the data graph.
std::expected<ResultList, Error> produce_results(const RunConfig& config, TermStore& store,
                                                 const RunOptions& options);
// The same with has_reference_cycle of the shape set already at hand.
std::expected<ResultList, Error> produce_results(const RunConfig& config, TermStore& store,
                                                 const RunOptions& options, bool reference_cycle);

}  // namespace shacl
