// The shape driver: an explicit stack of frames per call, the recursion guard and the depth
// limit.
#include "src/validate/driver.h"

#include <string>

#include "lib/util/str_cat.h"
#include "src/validate/evaluate.h"
#include "src/validate/extensions.h"

namespace shacl {
namespace {

using Outcome = std::expected<void, Error>;

// A reused frame keeps its old contents, which push_frame overwrites. The unique_ptr keeps each
// frame at a fixed address, so a reference to a lower frame survives a push_back.
ShapeFrame& acquire_frame(ValidationContext& context) {
  if (context.frames_used == context.frames.size()) {
    context.frames.push_back(std::make_unique<ShapeFrame>());
  }
  return *context.frames[context.frames_used++];
}

void pop_frame(ValidationContext& context) {
  // This releases the guard pairs this frame added, from its guard_mark on, before dropping it.
  ShapeFrame& frame = *context.frames[context.frames_used - 1];
  release_guard(context, frame.guard_mark);
  --context.frames_used;
}

// The rows of a shape with a values expression, one per node of the batch.
Outcome fill_values_expression_set(const RunConfig& config, ValidationContext& context,
                                   TermId expression, std::span<const TermId> nodes, ValueSet& out,
                                   RunStore store) {
  out.clear();
  // Each node gets one row; `start` marks where its values begin, for close_row. On error, `out`
  // is left partly filled and the caller drops the frame.
  for (TermId node : nodes) {
    out.focus_nodes.push_back(node);
    size_t start = out.values.size();
    if (auto ok = values_expression_nodes(config, context, expression, node, store, out.values);
        !ok) {
      return ok;
    }
    close_row(out, start);
  }
  return {};
}

// Pushes a frame for `nodes` against `shape_id`, or nothing when the batch is empty, the shape
// deactivated or every node already in progress against the shape.
Outcome push_frame(const RunConfig& config, ShapeId shape_id, std::span<const TermId> nodes,
                   ValidationContext& context, RunStore store) {
  const Shape& shape = config.shape_set.shapes[shape_id];
  // This returns success without a frame, and the caller's loop just moves on.
  if (nodes.empty() || shape.deactivated) return {};
  ShapeFrame& frame = acquire_frame(context);
  ValueSet& set = frame.value_set;
  std::span<const TermId> batch = nodes;
  const bool guarded = config.guard_needed;
  // Filtering is needed only while some pair is in progress. At the outermost call the guard is
  // empty, so the batch is used as given.
  if (guarded && !context.in_progress.empty()) {
    // The kept nodes go to the frame's focus list; the value set is built from there below.
    std::vector<TermId>& kept = set.focus_nodes;
    kept.clear();
    for (TermId node : nodes) {
      if (!context.in_progress_set.contains(guard_key(shape_id, node))) kept.push_back(node);
    }
    if (kept.empty()) {
      // The frame is returned by the counter alone, since no guard pairs have been added yet.
      --context.frames_used;
      return {};
    }
    batch = kept;
  }
  Outcome built;
  if (shape.values_expression) {
    // Values come from the expression; the batch moves out of the focus list first.
    std::vector<TermId> copy(batch.begin(), batch.end());
    built = fill_values_expression_set(config, context, *shape.values_expression, copy, set, store);
  } else if (!shape.path) {
    // The assign is skipped when the batch already is the focus list, so the list is never
    // assigned to itself.
    if (batch.data() != set.focus_nodes.data()) {
      set.focus_nodes.assign(batch.begin(), batch.end());
    }
    // With no path, each focus node is its own single value. For example, three nodes give offsets
    // {0,1,2,3}.
    set.values.assign(set.focus_nodes.begin(), set.focus_nodes.end());
    set.offsets.resize(set.focus_nodes.size() + 1);
    for (size_t i = 0; i < set.offsets.size(); ++i) set.offsets[i] = static_cast<uint32_t>(i);
  } else if (batch.data() == set.focus_nodes.data()) {
    std::vector<TermId>& scratch = context.batch_scratch;
    // The batch is copied to scratch because it aliases the focus list of the set being filled.
    scratch.assign(batch.begin(), batch.end());
    fill_path_value_set(*shape.path, scratch, config.data_graph, set, context.path_scratch);
  } else {
    fill_path_value_set(*shape.path, batch, config.data_graph, set, context.path_scratch);
  }
  // Only the values-expression branch can set an error here.
  if (!built) {
    --context.frames_used;
    return built;
  }
  // The mark is taken before this frame's pairs are pushed, so pop_frame removes exactly those
  // pairs.
  frame.guard_mark = context.in_progress.size();
  frame.next_constraint = 0;
  frame.shape = shape_id;
  if (guarded) {
    for (TermId node : set.focus_nodes) {
      context.in_progress.push_back(ShapeNodePair{shape_id, node});
      context.in_progress_set.insert(guard_key(shape_id, node));
    }
  }
  return {};
}

}  // namespace

std::string shape_depth_message() {
  return rdf::str_cat("shapes nested more than ", MAX_SHAPE_DEPTH,
                      " deep; a recursive shape nests one level per shape-valued constraint, not "
                      "per link of data");
}

std::expected<void, Error> validate_shape(const RunConfig& config, ShapeId shape,
                                          std::span<const TermId> nodes, ResultList& results,
                                          ValidationContext& context, RunStore store) {
  // Each call through this overload starts a fresh cap counter.
  CapCounter cap;
  return validate_shape(config, shape, nodes, results, context, store, cap);
}

std::expected<void, Error> validate_shape(const RunConfig& config, ShapeId shape,
                                          std::span<const TermId> nodes, ResultList& results,
                                          ValidationContext& context, RunStore store,
                                          CapCounter& cap) {
  if (shape >= config.shape_set.shapes.size()) internal_failure("a ShapeId outside the shape set");
  // The check runs before the increment, so at most MAX_SHAPE_DEPTH calls are active at once.
  if (context.depth >= MAX_SHAPE_DEPTH) {
    return std::unexpected(Error::recursion_limit(shape_depth_message()));
  }
  ++context.depth;
  context.peak_depth = std::max(context.peak_depth, context.depth);
  // Frames below `base` belong to outer calls. This call loops, and unwinds on failure, only down
  // to `base`.
  const size_t base = context.frames_used;
  auto fail = [&](Outcome error) {
    while (context.frames_used > base) pop_frame(context);
    --context.depth;
    return error;
  };
  if (auto ok = push_frame(config, shape, nodes, context, store); !ok) return fail(ok);
  while (context.frames_used > base) {
    ShapeFrame& top = *context.frames[context.frames_used - 1];
    const Shape& top_shape = config.shape_set.shapes[top.shape];
    // Once the cap is reached, each pass pops one frame without evaluating its remaining
    // constraints.
    if (cap.reached(config, results) || top.next_constraint == top_shape.constraints.size()) {
      pop_frame(context);
      continue;
    }
    // The index advances before evaluation, so when a pushed child frame finishes, its parent
    // resumes at the next constraint.
    const Constraint& constraint = top_shape.constraints[top.next_constraint++];
    Outcome ok;
    // sh:property becomes a child frame on the explicit stack, with the current value nodes as its
    // focus nodes, rather than a nested validate_shape call. Only nested calls raise depth, so a
    // chain of property shapes adds frames but not depth.
    if (const auto* property = std::get_if<constraint::Property>(&constraint.body)) {
      // `top` stays valid even if push_frame grows `frames`, because each frame sits behind its
      // own unique_ptr.
      ok = push_frame(config, property->shape, top.value_set.values, context, store);
    } else {
      ok = evaluate_constraint(config, top_shape, constraint, top.value_set, results, context,
                               store);
    }
    if (!ok) return fail(ok);
  }
  --context.depth;
  return {};
}

}  // namespace shacl
