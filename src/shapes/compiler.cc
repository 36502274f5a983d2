// Shape discovery: candidate shape nodes, the worklist, and the compilation of one shape.
#include "src/shapes/compiler.h"

#include <algorithm>

#include "src/shapes/compile_steps.h"
#include "src/shapes/constraints.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/vocabulary.h"

namespace shacl {

namespace {

// The predicates whose subjects are shape nodes.
std::vector<TermId> shape_candidate_predicates(const Vocabulary& v) {
  // A node that is the subject of any of these predicates becomes a candidate shape, even with no
  // rdf:type or target. For example, a bare node with only sh:minCount is compiled as a shape.
  return {v.sh_targetClass,
          v.sh_targetNode,
          v.sh_targetSubjectsOf,
          v.sh_targetObjectsOf,
          v.sh_class,
          v.sh_datatype,
          v.sh_nodeKind,
          v.sh_minCount,
          v.sh_maxCount,
          v.sh_minExclusive,
          v.sh_minInclusive,
          v.sh_maxExclusive,
          v.sh_maxInclusive,
          v.sh_minLength,
          v.sh_maxLength,
          v.sh_pattern,
          v.sh_languageIn,
          v.sh_uniqueLang,
          v.sh_equals,
          v.sh_disjoint,
          v.sh_lessThan,
          v.sh_lessThanOrEquals,
          v.sh_not,
          v.sh_and,
          v.sh_or,
          v.sh_xone,
          v.sh_node,
          v.sh_property,
          v.sh_qualifiedValueShape,
          v.sh_closed,
          v.sh_hasValue,
          v.sh_in,
          v.sh_path,
          v.sh_severity};
}

// This shape holds only its node and sh:Violation. It fills a ShapeId slot until the worklist
// compiles the node, and it is also the starting value inside compile_shape.
Shape placeholder(TermId node, const Vocabulary& v) {
  Shape shape;
  shape.node = node;
  shape.severity = v.sh_Violation;
  return shape;
}

std::expected<Shape, Error> compile_shape(ShapeCompiler& compiler, TermId node) {
  const Graph& graph = compiler.graph;
  const Vocabulary& v = compiler.vocabulary;
  Shape shape = placeholder(node, v);
  // The path is parsed before the constraints because compile_constraints receives it. A node
  // shape passes nullptr.
  shape.path_node = first_object(graph, node, v.sh_path);
  if (shape.path_node) {
    std::expected<Path, Error> path = parse_path(*shape.path_node, graph, compiler.store, v, 0);
    if (!path) return std::unexpected(std::move(path.error()));
    shape.path = std::move(*path);
  }
  // Only the first sh:severity counts; without one, the placeholder's sh:Violation stays.
  if (std::optional<TermId> severity = first_object(graph, node, v.sh_severity)) {
    shape.severity = *severity;
  }
  shape.deactivated = text_is_true(compiler.store, first_object(graph, node, v.sh_deactivated));
  shape.targets = compile_targets(compiler, node);
  std::expected<std::vector<Constraint>, Error> constraints =
      compile_constraints(compiler, node, shape.path ? &*shape.path : nullptr);
  if (!constraints) return std::unexpected(std::move(constraints.error()));
  shape.constraints = std::move(*constraints);
  // compile_rule never fails, so each sh:rule adds one Rule, possibly an Invalid one.
  for (const Triple& t : objects_of(graph, node, v.sh_rule)) {
    shape.rules.push_back(compile_rule(compiler, t.object));
  }
  // Reifier overrides run after the constraints exist, since they change the messages and
  // severities of those components.
  apply_reifier_overrides(compiler, node, shape);
  shape.values_expression = first_object(graph, node, v.sh_values);
  shape.messages = objects(graph, node, v.sh_message);
  shape.order = read_order(compiler.store, first_object(graph, node, v.sh_order));
  return shape;
}

}  // namespace

ShapeCompiler::ShapeCompiler(const Graph& graph, const TermStore& store,
                             const Vocabulary& vocabulary)
    : graph(graph), store(store), vocabulary(vocabulary) {
  // With no triple terms, the scan over every term is skipped and triple_terms stays empty.
  if (store.triple_terms.empty()) return;
  triple_terms.reserve(store.triple_terms.size());
  // Every term id is visited, and only triple terms are kept, keyed by their (subject, predicate,
  // object).
  for (TermId id = 0; id < term_count(store); ++id) {
    const Term& term = term_record(store, id);
    if (!term.is_triple()) continue;
    const Triple& t = triple_of(store, term);
    triple_terms.emplace(std::tuple(t.subject, t.predicate, t.object), id);
  }
}

ShapeId shape_id_for(ShapeCompiler& compiler, TermId node) {
  // try_emplace assigns the next position only for a new node. With 3 shapes already, a new node
  // gets ShapeId 3, and the placeholder pushed next lands at position 3, keeping index and shapes
  // aligned.
  auto [it, inserted] =
      compiler.index.try_emplace(node, static_cast<ShapeId>(compiler.shapes.size()));
  if (inserted) {
    compiler.shapes.push_back(placeholder(node, compiler.vocabulary));
    compiler.worklist.push_back(node);
  }
  return it->second;
}

std::expected<ShapeSet, Error> compile_shapes(const Graph& graph, const TermStore& store,
                                              const Vocabulary& vocabulary) {
  return compile_shape_graph(ShapeCompiler(graph, store, vocabulary));
}

std::expected<ShapeSet, Error> compile_shape_graph(ShapeCompiler&& compiler) {
  const Graph& graph = compiler.graph;
  const Vocabulary& v = compiler.vocabulary;
  std::vector<TermId> candidates;
  for (TermId type : {v.sh_NodeShape, v.sh_PropertyShape}) {
    for (const Triple& t : subjects_of(graph, v.rdf_type, type)) candidates.push_back(t.subject);
  }
  for (TermId predicate : shape_candidate_predicates(v)) {
    for (const Triple& t : rows_of(graph, GraphCopy::Pos, predicate)) {
      candidates.push_back(t.subject);
    }
  }
  // Sorting and removing duplicates registers each candidate once, in ascending TermId order. The
  // worklist is a stack, so the last registered node is compiled first.
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  for (TermId node : candidates) shape_id_for(compiler, node);

  // compile_shape can register further nodes through sh:node, sh:property, logical lists and
  // similar values. The loop runs until none is left, and each node is compiled once because only
  // new nodes are queued.
  while (!compiler.worklist.empty()) {
    TermId node = compiler.worklist.back();
    compiler.worklist.pop_back();
    ShapeId id = compiler.index.find(node)->second;  // every queued node is indexed
    std::expected<Shape, Error> shape = compile_shape(compiler, node);
    if (!shape) return std::unexpected(std::move(shape.error()));
    // The result is stored by id rather than through a reference taken earlier. compile_shape may
    // have appended to compiler.shapes, which can reallocate it.
    compiler.shapes[id] = std::move(*shape);
  }

  ShapeSet set;
  set.shapes = std::move(compiler.shapes);
  set.index = std::move(compiler.index);
  // The roots are the shapes with at least one target, in ShapeId order.
  for (ShapeId id = 0; id < set.shapes.size(); ++id) {
    if (!set.shapes[id].targets.empty()) set.roots.push_back(id);
  }
  return set;
}

}  // namespace shacl
