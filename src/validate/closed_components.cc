// sh:closed and the allowed predicates it tests against.
#include <algorithm>

#include "src/validate/closed.h"
#include "src/validate/components.h"

namespace shacl {
namespace {

// Sorting and then erasing adjacent duplicates leaves each id once, in ascending order.
// evaluate_component depends on that order, because it tests predicates with std::binary_search.
void sort_unique(std::vector<TermId>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// The predicate of a property shape whose path is one predicate.
std::optional<TermId> single_predicate(const ShapeSet& set, ShapeId shape) {
  // A shape with no path, or with a path of any kind other than PathKind::Predicate, gives nullopt
  // and so adds no allowed predicate.
  const std::optional<Path>& path = set.shapes[shape].path;
  if (!path || path->kind != PathKind::Predicate) return std::nullopt;
  return path->iri;
}

// This appends without sorting or removing duplicates, so callers must run sort_unique on `out`
// afterwards.
void append_reachable(const ShapeSet& set, ShapeId shape, std::vector<TermId>& out) {
  std::vector<TermId> found = reachable_property_predicates(set, set.shapes[shape]);
  out.insert(out.end(), found.begin(), found.end());
}

}  // namespace

std::vector<TermId> closed_allowed_predicates(const ShapeSet& set,
                                              std::span<const Constraint> constraints,
                                              std::span<const TermId> ignored) {
  // The ignored properties are allowed from the start. After that, only direct
  // constraint::Property entries of `constraints` whose path is a single predicate add more;
  // shapes nested under other constraints are not looked at here.
  std::vector<TermId> allowed(ignored.begin(), ignored.end());
  for (const Constraint& c : constraints) {
    if (const auto* property = std::get_if<constraint::Property>(&c.body)) {
      if (auto p = single_predicate(set, property->shape)) allowed.push_back(*p);
    }
  }
  sort_unique(allowed);
  return allowed;
}

// This is a depth-first walk over `shape` and the shapes its And, Or, Xone and Node constraints
// name. It collects the predicates of Property constraints but does not descend into those
// property shapes. There is no visited set, so a shape reached twice is walked twice and `out` may
// hold duplicates.
std::vector<TermId> reachable_property_predicates(const ShapeSet& set, const Shape& shape) {
  std::vector<const Shape*> stack{&shape};
  std::vector<TermId> out;
  size_t visited = 0;
  while (!stack.empty()) {
    // The bound counts popped shapes, including the start shape. It is what ends a cycle such as A
    // sh:node B, B sh:node A, but the collected list can then be cut short.
    if (visited == MAX_REACHABLE_SHAPE_VISITS) break;
    const Shape* current = stack.back();
    stack.pop_back();
    ++visited;
    for (const Constraint& c : current->constraints) {
      std::visit(
          [&](const auto& body) {
            using T = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<T, constraint::And> || std::is_same_v<T, constraint::Or> ||
                          std::is_same_v<T, constraint::Xone>) {
              // Every member shape is pushed, so a predicate under any branch of an or, and or
              // xone counts as allowed.
              for (ShapeId s : body.shapes) stack.push_back(&set.shapes[s]);
            } else if constexpr (std::is_same_v<T, constraint::Node>) {
              stack.push_back(&set.shapes[body.shape]);
            } else if constexpr (std::is_same_v<T, constraint::Property>) {
              if (auto p = single_predicate(set, body.shape)) out.push_back(*p);
            }
          },
          c.body);
    }
  }
  return out;
}

std::vector<TermId> closed_allowed_predicates_by_types(const RunConfig& config, TermId focus,
                                                       std::span<const TermId> ignored) {
  const Vocabulary& vocab = config.vocabulary;
  const ShapeSet& set = config.shape_set;
  std::vector<TermId> allowed(ignored.begin(), ignored.end());
  // rdf:type is always allowed when predicates come from types.
  allowed.push_back(vocab.rdf_type);
  std::vector<TermId> pending;
  for (const Triple& t : objects_of(config.data_graph, focus, vocab.rdf_type)) {
    pending.push_back(t.object);
  }
  // Seeding `seen` with the direct types means a class reached again through rdfs:subClassOf,
  // including through a cycle of subclass links, is not queued a second time.
  std::vector<TermId> seen = pending;
  while (!pending.empty()) {
    TermId cls = pending.back();
    pending.pop_back();
    // Two sources add predicates: the class itself when it is a shape, and every shape that
    // declares sh:targetClass for it in the shapes graph.
    if (auto shape = find_shape(set, cls)) append_reachable(set, *shape, allowed);
    for (const Triple& t : subjects_of(config.shapes_graph, vocab.sh_targetClass, cls)) {
      if (auto shape = find_shape(set, t.subject)) append_reachable(set, *shape, allowed);
    }
    // Superclasses are read from the data graph, not the shapes graph.
    for (const Triple& t : objects_of(config.data_graph, cls, vocab.rdfs_subClassOf)) {
      if (std::find(seen.begin(), seen.end(), t.object) != seen.end()) continue;
      seen.push_back(t.object);
      pending.push_back(t.object);
    }
  }
  sort_unique(allowed);
  return allowed;
}

Outcome evaluate_component(const ConstraintCall& call, const constraint::Closed& c) {
  const TermId component = call.vocab().sh_ClosedConstraintComponent;
  std::vector<TermId> allowed;
  // Without by_types, one allowed list serves every focus node. With by_types, it is rebuilt for
  // each focus node that has rows.
  if (!c.by_types) {
    allowed = closed_allowed_predicates(call.config.shape_set, call.shape.constraints,
                                        c.ignored_properties);
  }
  const ValueSet& set = call.values;
  for (size_t i = 0; i < set.size(); ++i) {
    const TermId focus = set.focus_nodes[i];
    // A literal focus node is skipped.
    if (term_record(call.terms(), focus).is_literal()) continue;
    std::span<const Triple> triples = rows_of(call.data(), GraphCopy::Spo, focus);
    // A node with no rows as subject has nothing to check, so the per-type lookup is skipped as
    // well.
    if (triples.empty()) continue;
    if (c.by_types)
      allowed = closed_allowed_predicates_by_types(call.config, focus, c.ignored_properties);
    for (const Triple& t : triples) {
      // Each row with a predicate that is not allowed gives its own result. For example, ex:a 1
      // and ex:a 2 with ex:a not allowed give two results, with values 1 and 2 and path ex:a.
      if (std::binary_search(allowed.begin(), allowed.end(), t.predicate)) continue;
      ValidationResult& r = call.value_result(i, component, t.object);
      r.path = t.predicate;
    }
  }
  return {};
}

}  // namespace shacl
