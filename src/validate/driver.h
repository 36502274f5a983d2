// validate_shape: validates a batch of focus nodes against one shape, appending the results to
// the caller's list.
//
//   ValidationContext context;
//   ResultList results;
//   auto ok = validate_shape(config, shape_id, focus_nodes, results, context, store);
//
// Property shapes are frames on an explicit stack, not nested calls, so chains of sh:property
// cost neither thread stack nor depth budget. A (shape, node) pair met again while it is being
// validated on the same context counts as conforming (the recursion guard); shape-valued
// constraints nest real calls, at most MAX_SHAPE_DEPTH at once. The cap is tested before every
// constraint. On an Error the results appended before it stay in the list; callers drop them.
#pragma once

#include <expected>
#include <span>

#include "src/error/error.h"
#include "src/validate/context.h"

namespace shacl {

std::expected<void, Error> validate_shape(const RunConfig& config, ShapeId shape,
                                          std::span<const TermId> nodes, ResultList& results,
                                          ValidationContext& context, RunStore store);

// The same, with the cap count of `results` carried over from earlier calls on the same list
// (a caller that appends call after call to one list, such as the run, keeps one CapCounter).
std::expected<void, Error> validate_shape(const RunConfig& config, ShapeId shape,
                                          std::span<const TermId> nodes, ResultList& results,
                                          ValidationContext& context, RunStore store,
                                          CapCounter& cap);

inline std::expected<void, Error> validate_shape(const RunConfig& config, ShapeId shape,
                                                 std::span<const TermId> nodes, ResultList& results,
                                                 ValidationContext& context, TermStore& store) {
  return validate_shape(config, shape, nodes, results, context, RunStore(store));
}

// The message of the RecursionLimit error of a call beyond MAX_SHAPE_DEPTH.
std::string shape_depth_message();

}  // namespace shacl
