// Parallel validation: whether a run may split its work across the worker pool, the cutting
// of the roots' focus nodes into work items, and their validation on the pool.
//
//   if (may_run_parallel(config, set, threads)) {
//     std::vector<WorkItem> items = make_work_items(roots, threads);
//     std::vector<WorkOutcome> outcomes = validate_work_items(items, store, config, threads);
//   }
//
// Outcomes come back in item order whatever thread computed them, so merging them in order
// and sorting gives the results of the sequential road.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "src/error/error.h"
#include "src/validate/context.h"

namespace shacl {

// The work is split only when the roots have more than PARALLEL_MIN_FOCUS_NODES - 1 focus nodes.
inline constexpr uint64_t PARALLEL_MIN_FOCUS_NODES = 4096;

// A root shape and its focus nodes.
struct ShapeFocusNodes {
  ShapeId shape = 0;
  std::vector<TermId> nodes;
};

// A slice of one root's focus nodes.
struct WorkItem {
  ShapeId shape = 0;
  std::span<const TermId> nodes;
};

// The results of a work item, and the messages they name by pending_message_id, which the
// calling thread interns.
struct WorkResults {
  ResultList results;
  std::vector<PendingMessage> messages;
};
using WorkOutcome = std::expected<WorkResults, Error>;

// What a cycle search did, for tests of its cost.
struct CycleSearchStats {
  uint64_t successors_listed = 0;  // shape references read, over all shapes visited
};

// True when some shape could meet itself again through shape references (sh:not, sh:node,
// sh:property, ..., targetWhere): a depth-first search over every shape, which reads the
// references of each shape once (linear in the shapes and their references).
bool has_reference_cycle(const ShapeSet& set, CycleSearchStats* stats = nullptr);

// True when no shape needs the calling thread: no values expression, node-expression
// constraint or sh:uniqueValuesFor.
bool shapes_allow_parallel(const ShapeSet& set);

// True when a run's focus nodes may be validated in slices whose results are merged in order:
// no cap, shapes that allow it, no computed term a result keeps (kept_terms_allow_parallel),
// messages they fill that cannot tell the roads apart (filled_messages_allow_parallel) and no
// reference cycle.
bool may_split_work(const RunConfig& config, bool reference_cycle);

// True when a run may take the parallel road: at least two threads and may_split_work.
bool may_run_parallel(const RunConfig& config, uint32_t threads);
// The same with the outcome of has_reference_cycle already at hand.
bool may_run_parallel(const RunConfig& config, uint32_t threads, bool reference_cycle);

// Cuts each non-empty focus list into consecutive slices of ceil(total / threads) nodes, root
// after root; items never mix roots.
std::vector<WorkItem> make_work_items(std::span<const ShapeFocusNodes> roots, uint32_t threads);

// Focus nodes validated together in one call: a block's rows of the indexes and its value
// terms stay in the core's caches while every constraint of the shape reads them, where a call
// over millions of nodes would read them from memory once per constraint.
inline constexpr size_t VALIDATION_BLOCK_NODES = 1024;

// Validates every item with a fresh context and result list on the worker pool (at most
// `threads` at once; one thread: on the calling thread), in blocks of VALIDATION_BLOCK_NODES
// focus nodes; outcome i belongs to item i. Workers read `store` and never write it.
std::vector<WorkOutcome> validate_work_items(std::span<const WorkItem> items,
                                             const TermStore& store, const RunConfig& config,
                                             uint32_t threads);

// The hardware threads this process may run on (its CPU affinity); none when the
// platform cannot tell.
std::optional<uint32_t> hardware_threads();

}  // namespace shacl
