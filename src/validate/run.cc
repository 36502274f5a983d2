// The validation run: severity policy, roads, sh:shape assignments, cap, order, report.
#include "src/validate/run.h"

#include <algorithm>
#include <chrono>

#include "src/validate/driver.h"
#include "src/validate/focus_nodes.h"
#include "src/validate/message_order.h"
#include "src/validate/parallel.h"
#include "src/validate/records.h"
#include "src/validate/report_graph.h"

namespace shacl {
namespace {

using Produced = std::expected<void, Error>;

// Adds the seconds since the last lap to a field of the run's statistics, when it has them.
class Lap {
 public:
  // The lap starts at construction, so the first done() measures from the moment the Lap was made.
  explicit Lap(RunStats* stats) : stats_(stats), start_(std::chrono::steady_clock::now()) {}
  // `field` names the RunStats member to add to; each call then restarts the lap, so produce_s,
  // order_s, records_s and plan_s take consecutive, non-overlapping spans. Without stats nothing
  // is timed.
  void done(double RunStats::* field) {
    if (!stats_) return;
    const auto now = std::chrono::steady_clock::now();
    stats_->*field += std::chrono::duration<double>(now - start_).count();
    start_ = now;
  }

 private:
  RunStats* stats_;
  std::chrono::steady_clock::time_point start_;
};

// Roots are taken in the order of shape_set.roots. The cap is checked before each root, so once it
// is reached the later roots are skipped. The same CapCounter goes on to shape_assignments.
Produced sequential_roots(const RunConfig& config, ValidationContext& context, RunStore store,
                          CapCounter& cap, ResultList& results) {
  for (ShapeId root : config.shape_set.roots) {
    if (cap.reached(config, results)) break;
    auto nodes = focus_nodes(config, config.shape_set.shapes[root].targets, context, store);
    // The first Error ends the walk. Results already appended stay in `results`, but
    // produce_results drops the whole list on error.
    if (!nodes) return std::unexpected(std::move(nodes.error()));
    if (auto ok = validate_shape(config, root, *nodes, results, context, store, cap); !ok) {
      return ok;
    }
  }
  return {};
}

// Replaces the stand-in ids of pending messages, in a result and its details.
void resolve_pending(ValidationResult& r, std::span<const TermId> interned) {
  // Ids from pending_message_id(interned.size() - 1) up to just below NO_TERM index the item's
  // pending messages and become interned[NO_TERM - 1 - m]: m = NO_TERM - 1 gives interned[0].
  // Lower ids and NO_TERM are store ids and stay as they are. Callers pass a non-empty list, since
  // size() - 1 would wrap on an empty one.
  for (TermId& m : r.messages) {
    if (m < pending_message_id(interned.size() - 1) || m == NO_TERM) continue;
    m = interned[NO_TERM - 1 - m];
  }
  // Details carry their own messages, so each nested result is resolved the same way.
  for (ValidationResult& d : r.details) resolve_pending(d, interned);
}

// The roots' focus nodes cut into work items (make_work_items), each validated block by block
// on the pool or, on one thread, on the calling thread; their results merged in item order.
Produced split_roots(const RunConfig& config, ValidationContext& context, TermStore& store,
                     uint32_t threads, RunStats* stats, ResultList& results) {
  // Every root's focus nodes are gathered before any validation, so an Error from a later root's
  // targets returns before anything is validated. This road takes no CapCounter.
  std::vector<ShapeFocusNodes> roots;
  uint64_t total = 0;
  for (ShapeId root : config.shape_set.roots) {
    auto nodes =
        focus_nodes(config, config.shape_set.shapes[root].targets, context, RunStore(store));
    if (!nodes) return std::unexpected(std::move(nodes.error()));
    total += nodes->size();
    roots.push_back({root, std::move(*nodes)});
  }
  // Below PARALLEL_MIN_FOCUS_NODES in total across all roots, each root is validated in one call
  // on the calling thread, without work items.
  if (total < PARALLEL_MIN_FOCUS_NODES) {
    for (const ShapeFocusNodes& root : roots) {
      auto ok = validate_shape(config, root.shape, root.nodes, results, context, store);
      if (!ok) return ok;
    }
    return {};
  }
  std::vector<WorkItem> items = make_work_items(roots, threads);
  if (stats) stats->work_items = items.size();
  std::vector<WorkOutcome> outcomes = validate_work_items(items, store, config, threads);
  // Every outcome is checked for an Error before anything is appended, so a failed item leaves
  // `results` untouched. The sum sizes one reserve for the merge.
  size_t merged = results.size();
  for (const WorkOutcome& outcome : outcomes) {
    if (!outcome) return std::unexpected(outcome.error());
    merged += outcome->results.size();
  }
  results.reserve(merged);
  // item_roots and messages run parallel to items, and outcomes is read at the same positions, one
  // outcome per item.
  std::vector<ShapeId> item_roots;
  std::vector<const std::vector<PendingMessage>*> messages;
  for (size_t i = 0; i < items.size(); ++i) {
    item_roots.push_back(items[i].shape);
    messages.push_back(&outcomes[i]->messages);
  }
  // Pending messages are interned here, on the calling thread, which holds the writable store.
  std::vector<std::vector<TermId>> interned = intern_pending_messages(store, item_roots, messages);
  for (size_t i = 0; i < outcomes.size(); ++i) {
    // An item whose interned list is empty had no pending messages; its results are moved without
    // a walk.
    if (!interned[i].empty()) {
      for (ValidationResult& r : outcomes[i]->results) resolve_pending(r, interned[i]);
    }
    // Outcomes are appended in item order, so the merged list follows the order of the work items.
    std::move(outcomes[i]->results.begin(), outcomes[i]->results.end(),
              std::back_inserter(results));
  }
  return {};
}

// The pairs of data triples (x sh:shape s), ordered by shape node, then node.
Produced shape_assignments(const RunConfig& config, ValidationContext& context, RunStore store,
                           CapCounter& cap, ResultList& results) {
  // The cap is checked before each triple. An object that names no shape of the set is skipped.
  // Each subject is validated alone as a one-node batch.
  for (const Triple& t : rows_of(config.data_graph, GraphCopy::Pos, config.vocabulary.sh_shape)) {
    if (cap.reached(config, results)) break;
    std::optional<ShapeId> shape = find_shape(config.shape_set, t.object);
    if (!shape) continue;
    auto ok = validate_shape(config, *shape, std::span<const TermId>(&t.subject, 1), results,
                             context, store, cap);
    if (!ok) return ok;
  }
  return {};
}

}  // namespace

// With allow_warnings only sh:Violation blocks; otherwise all three standard severities do. A
// severity IRI outside this list never makes the run non-conforming.
std::vector<Severity> blocking_severities(const Vocabulary& vocab, bool allow_warnings) {
  if (allow_warnings) return {vocab.sh_Violation};
  return {vocab.sh_Violation, vocab.sh_Warning, vocab.sh_Info};
}

std::expected<ResultList, Error> produce_results(const RunConfig& config, TermStore& store,
                                                 const RunOptions& options) {
  // This overload computes the reference-cycle flag itself, then delegates.
  return produce_results(config, store, options, has_reference_cycle(config.shape_set));
}

std::expected<ResultList, Error> produce_results(const RunConfig& config, TermStore& store,
                                                 const RunOptions& options, bool reference_cycle) {
  ResultList results;
  ValidationContext context;
  CapCounter cap;  // the run's list only grows, so one count serves every step
  // Falls back to 0 when the platform count is unknown; the split road raises it to at least 1.
  const uint32_t threads = options.threads ? *options.threads : hardware_threads().value_or(0);
  // The split road is used only when the caller does not force one call per root and
  // may_split_work allows it for this shape set and cycle flag; otherwise roots run sequentially
  // under the cap.
  Produced ok = !options.one_call_per_root && may_split_work(config, reference_cycle)
                    ? split_roots(config, context, store, std::max<uint32_t>(threads, 1),
                                  options.stats, results)
                    : sequential_roots(config, context, RunStore(store), cap, results);
  if (!ok) return std::unexpected(std::move(ok.error()));
  // sh:shape assignments always come after the roots, on the calling thread, sharing the same cap
  // count.
  if (ok = shape_assignments(config, context, RunStore(store), cap, results); !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  return results;
}

std::expected<Report, Error> run_validation(const RunConfig& config, TermStore& store,
                                            bool allow_warnings, bool reference_cycle,
                                            const RunOptions& options) {
  Lap lap(options.stats);
  std::expected<ResultList, Error> produced =
      produce_results(config, store, options, reference_cycle);
  if (!produced) return std::unexpected(std::move(produced.error()));
  ResultList& results = *produced;
  lap.done(&RunStats::produce_s);

  const std::vector<Severity> blocking = blocking_severities(config.vocabulary, allow_warnings);
  Report report;
  // Conformance is decided on the full list before the cap cut, so results the cap removes still
  // count.
  report.conforms = std::none_of(results.begin(), results.end(), [&](const ValidationResult& r) {
    return std::find(blocking.begin(), blocking.end(), r.severity) != blocking.end();
  });
  if (config.cap) config.cap->cut(results, config.vocabulary);
  // Here an unknown platform count becomes 1 rather than 0.
  const uint32_t threads = options.threads ? *options.threads : hardware_threads().value_or(1);
  // `results` is left as produced; `sorted` views it through the position list, so records and
  // plan see the result order without a copy.
  const std::vector<uint32_t> order = result_order(results, threads);
  const OrderedResults sorted{results, order};
  lap.done(&RunStats::order_s);

  const Vocabulary& vocab = config.vocabulary;
  // One NTriplesTexts serves both the records and the graph plan.
  NTriplesTexts ntriples(store, report);
  make_records(sorted, store, config.shapes_graph, vocab, ntriples, report);
  lap.done(&RunStats::records_s);
  make_graph_plan(sorted, report.conforms, allow_warnings,
                  ReportSource{store, vocab, config.shapes_graph, config.shape_set}, threads,
                  ntriples, report);
  report.texts.shrink();
  lap.done(&RunStats::plan_s);
  return report;
}

}  // namespace shacl
