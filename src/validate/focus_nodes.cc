// Focus nodes from targets: nodes, classes, subjects and objects of a predicate, targetWhere
// shapes and SPARQL targets.
#include "src/validate/focus_nodes.h"

#include <algorithm>

#include "src/validate/driver.h"
#include "src/validate/extensions.h"
#include "src/valueset/class_membership.h"

namespace shacl {
namespace {

using Nodes = std::vector<TermId>;

// The candidates of `where` that conform to it: each validated alone with a private list.
std::expected<void, Error> append_where_nodes(const RunConfig& config, TermId where,
                                              ValidationContext& context, RunStore store,
                                              Nodes& out) {
  // A `where` term that is not a compiled shape selects no nodes; the target is empty, not an
  // error.
  std::optional<ShapeId> shape = find_shape(config.shape_set, where);
  if (!shape) return {};
  // Each distinct subject or object of the data graph is a candidate, so this runs one shape
  // validation per such node.
  for (TermId candidate : subjects_and_objects(config.data_graph)) {
    // A fresh list per candidate, because conformance is read as "nothing was appended" and
    // results of earlier candidates must not count.
    PooledResults results(context);
    auto ok = validate_shape(config, *shape, std::span<const TermId>(&candidate, 1), results.list(),
                             context, store);
    // The first error ends the walk; the candidates already pushed stay in `out`, but focus_nodes
    // then returns the error instead.
    if (!ok) return ok;
    if (results.list().empty()) out.push_back(candidate);
  }
  return {};
}

// Sorts `nodes`, which come as ascending runs (the rows of each class or predicate a target
// reads): few runs are merged pairwise, each round linear; many are sorted.
void sort_runs(Nodes& nodes) {
  constexpr size_t MAX_MERGED_RUNS = 64;
  std::vector<size_t> bounds{0};
  for (size_t i = 1; i < nodes.size(); ++i) {
    // Each descent starts a new ascending run, and `bounds` records run starts: 1 4 7 2 5 3 gives
    // 0, 3, 5, then 6 is added after the loop.
    if (nodes[i] < nodes[i - 1]) {
      // Once the run count reaches the cap, the whole vector is sorted in one step instead of
      // merged.
      if (bounds.size() == MAX_MERGED_RUNS) {
        std::sort(nodes.begin(), nodes.end());
        return;
      }
      bounds.push_back(i);
    }
  }
  bounds.push_back(nodes.size());
  auto at = [&](size_t i) { return nodes.begin() + static_cast<std::ptrdiff_t>(i); };
  // Each round merges neighbouring runs in pairs, and an odd last run is carried over: bounds
  // 0,3,5,6 become 0,5,6 and then 0,6, where the loop stops.
  while (bounds.size() > 2) {
    std::vector<size_t> merged{0};
    for (size_t r = 0; r + 1 < bounds.size(); r += 2) {
      const size_t end = r + 2 < bounds.size() ? bounds[r + 2] : bounds[r + 1];
      if (r + 2 < bounds.size()) std::inplace_merge(at(bounds[r]), at(bounds[r + 1]), at(end));
      merged.push_back(end);
    }
    bounds = std::move(merged);
  }
}

}  // namespace

std::vector<TermId> subjects_and_objects(const Graph& graph) {
  Nodes nodes;
  // Comparing with the last pushed node drops repeats only if spo keeps the triples of a subject
  // together; the merge below also needs the subjects ascending.
  for (const Triple& t : graph.spo) {
    if (nodes.empty() || nodes.back() != t.subject) nodes.push_back(t.subject);
  }
  const size_t subjects = nodes.size();
  for (const Triple& t : graph.osp) {
    // The size test makes the first object always pushed, since back() would otherwise be the last
    // subject and could wrongly drop it.
    if (nodes.size() == subjects || nodes.back() != t.object) nodes.push_back(t.object);
  }
  // Both halves are ascending, so one linear merge sorts them; unique then drops nodes that are
  // both a subject and an object.
  std::inplace_merge(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(subjects),
                     nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  return nodes;
}

std::expected<std::vector<TermId>, Error> focus_nodes(const RunConfig& config,
                                                      std::span<const Target> targets,
                                                      ValidationContext& context, RunStore store) {
  const Graph& data = config.data_graph;
  const Vocabulary& vocab = config.vocabulary;
  Nodes nodes;
  for (const Target& target : targets) {
    switch (target.kind) {
      case TargetKind::Node:
        nodes.push_back(target.term);
        break;
      case TargetKind::Class:
      case TargetKind::ImplicitClass:
        // An explicit and an implicit class target select the same thing: the instances of
        // target.term.
        class_instances(data, vocab, target.term, nodes);
        break;
      case TargetKind::SubjectsOf:
        // Subject and object targets both read the rows of the predicate in the Pos copy, taking
        // the subject or the object of each row.
        for (const Triple& t : rows_of(data, GraphCopy::Pos, target.term)) {
          nodes.push_back(t.subject);
        }
        break;
      case TargetKind::ObjectsOf:
        for (const Triple& t : rows_of(data, GraphCopy::Pos, target.term)) {
          nodes.push_back(t.object);
        }
        break;
      case TargetKind::Where:
        // An error from a targetWhere or SPARQL target returns at once, and the nodes gathered
        // from earlier targets are dropped.
        if (auto ok = append_where_nodes(config, target.term, context, store, nodes); !ok) {
          return std::unexpected(std::move(ok.error()));
        }
        break;
      case TargetKind::Sparql:
        if (auto ok = sparql_target_nodes(config, target, store, nodes); !ok) {
          return std::unexpected(std::move(ok.error()));
        }
        break;
    }
  }
  // The vector is a concatenation of ascending runs, one per target or per row set, with a node
  // target being a run of one, so sort_runs can merge them; unique removes nodes that several
  // targets select.
  sort_runs(nodes);
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  return nodes;
}

}  // namespace shacl
