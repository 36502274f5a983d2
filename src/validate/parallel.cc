// The parallel road of a validation run, on oneTBB.
#include "src/validate/parallel.h"

#include <algorithm>
#include <atomic>

#include "lib/util/threads.h"
#include "oneapi/tbb/blocked_range.h"
#include "oneapi/tbb/parallel_for.h"
#include "oneapi/tbb/task_arena.h"
#include "src/validate/driver.h"
#include "src/validate/message_order.h"

namespace shacl {
namespace {

// Calls `visit(successor)` for each shape `shape` refers to, in the order of its constraints,
// then its targetWhere shapes.
template <typename Visit>
void for_each_successor(const ShapeSet& set, const Shape& shape, Visit&& visit) {
  for (const Constraint& c : shape.constraints) {
    std::visit(
        [&](const auto& body) {
          using T = std::decay_t<decltype(body)>;
          if constexpr (std::is_same_v<T, constraint::Not> || std::is_same_v<T, constraint::Node> ||
                        std::is_same_v<T, constraint::Property> ||
                        std::is_same_v<T, constraint::MemberShape> ||
                        std::is_same_v<T, constraint::SomeValue>) {
            visit(body.shape);
          } else if constexpr (std::is_same_v<T, constraint::ReifierShape>) {
            visit(body.shape);
          } else if constexpr (std::is_same_v<T, constraint::And> ||
                               std::is_same_v<T, constraint::Or> ||
                               std::is_same_v<T, constraint::Xone>) {
            for (ShapeId s : body.shapes) visit(s);
          } else if constexpr (std::is_same_v<T, constraint::QualifiedValueShape>) {
            visit(body.shape);
            for (ShapeId s : body.siblings) visit(s);
          }
        },
        c.body);
  }
  for (const Target& t : shape.targets) {
    if (t.kind != TargetKind::Where) continue;
    if (auto s = find_shape(set, t.term)) visit(*s);
  }
}

bool uses_calling_thread(const Constraint& c) {
  switch (c.kind()) {
    case ConstraintKind::Expression:
    case ConstraintKind::NodeByExpression:
    case ConstraintKind::UniqueValuesFor:
      return true;
    default:
      return false;
  }
}

// Conformance verdicts a context keeps from one block of focus nodes to the next, at most.
constexpr size_t VERDICTS_KEPT_BETWEEN_BLOCKS = 16384;

// Gives `results`, which holds the results of the first `done` of `total` focus nodes, room
// for as many more per node as so far, and an eighth more, once it would have to grow: a
// large list then grows once or twice rather than doubling step by step, each step moving it
// into new pages. Room not written to is not touched, so a small list costs no more memory.
void reserve_for_rest(ResultList& results, size_t done, size_t total) {
  if (done >= total || results.size() < results.capacity() / 2) return;
  const size_t rest = (results.size() * (total - done) + done - 1) / done;
  const size_t wanted = results.size() + rest + rest / 8;
  if (wanted > results.capacity()) results.reserve(wanted);
}

}  // namespace

bool has_reference_cycle(const ShapeSet& set, CycleSearchStats* stats) {
  const size_t n = set.shapes.size();
  std::vector<uint8_t> state(n, 0);  // 0 unseen, 1 on the stack, 2 finished
  // The successors of every shape on the stack, listed once when it is pushed, in stack order:
  // an entry's successors run from `first` to the next entry's `first` (or the end).
  std::vector<ShapeId> successors;
  struct Entry {
    ShapeId shape;
    size_t first;
    size_t next;
  };
  std::vector<Entry> stack;
  auto push = [&](ShapeId shape) {
    state[shape] = 1;
    const size_t first = successors.size();
    for_each_successor(set, set.shapes[shape], [&](ShapeId s) { successors.push_back(s); });
    if (stats) stats->successors_listed += successors.size() - first;
    stack.push_back({shape, first, first});
  };
  for (ShapeId start = 0; start < n; ++start) {
    if (state[start] != 0) continue;
    push(start);
    while (!stack.empty()) {
      Entry& top = stack.back();
      if (top.next == successors.size()) {
        state[top.shape] = 2;
        successors.resize(top.first);
        stack.pop_back();
        continue;
      }
      ShapeId next = successors[top.next++];
      if (state[next] == 1) return true;
      if (state[next] == 0) push(next);
    }
  }
  return false;
}

bool shapes_allow_parallel(const ShapeSet& set) {
  for (const Shape& shape : set.shapes) {
    if (shape.values_expression) return false;
    for (const Constraint& c : shape.constraints) {
      if (uses_calling_thread(c)) return false;
    }
  }
  return true;
}

bool may_run_parallel(const RunConfig& config, uint32_t threads) {
  return may_run_parallel(config, threads, has_reference_cycle(config.shape_set));
}

bool may_split_work(const RunConfig& config, bool reference_cycle) {
  return !ResultCap::keeps_one_thread(config.cap) && shapes_allow_parallel(config.shape_set) &&
         kept_terms_allow_parallel(config.shape_set) &&
         filled_messages_allow_parallel(config.shape_set) && !reference_cycle;
}

bool may_run_parallel(const RunConfig& config, uint32_t threads, bool reference_cycle) {
  return threads >= 2 && may_split_work(config, reference_cycle);
}

std::vector<WorkItem> make_work_items(std::span<const ShapeFocusNodes> roots, uint32_t threads) {
  uint64_t total = 0;
  for (const ShapeFocusNodes& root : roots) total += root.nodes.size();
  const uint64_t count = std::max<uint32_t>(threads, 1);
  const size_t chunk = static_cast<size_t>(std::max<uint64_t>((total + count - 1) / count, 1));
  std::vector<WorkItem> items;
  for (const ShapeFocusNodes& root : roots) {
    std::span<const TermId> nodes = root.nodes;
    for (size_t start = 0; start < nodes.size(); start += chunk) {
      items.push_back({root.shape, nodes.subspan(start, std::min(chunk, nodes.size() - start))});
    }
  }
  return items;
}

std::vector<WorkOutcome> validate_work_items(std::span<const WorkItem> items,
                                             const TermStore& store, const RunConfig& config,
                                             uint32_t threads) {
  std::vector<WorkOutcome> outcomes(items.size());
  std::atomic<size_t> written{0};
  auto validate_item = [&](size_t i) {
    ValidationContext context;
    context.copy_regexes = threads > 1;
    ResultList results;
    std::expected<void, Error> ok;
    const std::span<const TermId> nodes = items[i].nodes;
    for (size_t start = 0; ok && start < nodes.size(); start += VALIDATION_BLOCK_NODES) {
      const size_t count = std::min(VALIDATION_BLOCK_NODES, nodes.size() - start);
      // Verdicts of the nodes of earlier blocks are seldom asked again; a table of them all
      // would be probed at random far beyond the caches. Cleared, it keeps room for as many,
      // rather than growing step by step again.
      if (context.verdicts.size() > VERDICTS_KEPT_BETWEEN_BLOCKS) {
        context.verdicts.clear();
        context.verdicts.reserve(VERDICTS_KEPT_BETWEEN_BLOCKS);
      }
      ok = validate_shape(config, items[i].shape, nodes.subspan(start, count), results, context,
                          RunStore::read_only(store));
      reserve_for_rest(results, start + count, nodes.size());
    }
    if (ok) {
      outcomes[i] = WorkResults{std::move(results), std::move(context.pending_messages)};
    } else {
      outcomes[i] = std::unexpected(std::move(ok.error()));
    }
    written.fetch_add(1, std::memory_order_relaxed);
  };
  if (threads <= 1) {
    for (size_t i = 0; i < items.size(); ++i) validate_item(i);
    return outcomes;
  }
  auto body = [&](const tbb::blocked_range<size_t>& range) {
    rdf::prepare_to_throw();
    for (size_t i = range.begin(); i != range.end(); ++i) validate_item(i);
  };
  tbb::task_arena arena(static_cast<int>(std::max<uint32_t>(threads, 1)));
  arena.execute([&] { tbb::parallel_for(tbb::blocked_range<size_t>(0, items.size()), body); });
  if (written.load() != items.size()) internal_failure("a work item of a parallel run was lost");
  return outcomes;
}

std::optional<uint32_t> hardware_threads() {
  unsigned n = rdf::available_threads();
  if (n == 0) return std::nullopt;
  return n;
}

}  // namespace shacl
