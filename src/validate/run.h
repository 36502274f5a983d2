// One validation run over a RunConfig: the results produced, the cap, the order, the records,
// conformance and the report graph.
//
//   RunConfig config{...};  // the compiled shapes' parts, the data graph and the cap
//   auto report = run_validation(config, store, allow_warnings, reference_cycle, {});
//
// Focus nodes and shape validation per root shape (ascending ShapeId), then the nodes that
// data triples (x sh:shape s) assign to shapes; then the result cap, the sort, the records,
// conformance and the plan of the report graph. Large runs are cut into work items, validated
// on the worker pool or, on one thread, one after the other, each in blocks of focus nodes;
// their results equal those of one call per root. The front door (src/validator.h) builds the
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
  // Work items the roots' focus nodes were cut into (on the pool, or on the calling thread when
  // planned for one thread); 0 when each root's nodes were validated in one call.
  uint64_t work_items = 0;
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
  // Validates each root's focus nodes in one call on the calling thread, as a run that cannot
  // be split does: the road the split ones are compared with in tests.
  bool one_call_per_root = false;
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
