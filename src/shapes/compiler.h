// The shapes compiler: discovers the shapes of a shapes graph and compiles each once.
//
//   std::expected<ShapeSet, Error> set = compile_shapes(graph, store, vocabulary);
//
// Compilation is all or nothing: the first ill-formed shape, path, count, pattern, list or
// SPARQL constraint ends it with an Error. It reads the graph and the store and changes
// neither. ShapeCompiler is the working state shared by the compiling steps (shape
// discovery, constraint parameters, SPARQL preparation, custom components).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <tuple>
#include <vector>

#include "lib/util/hash_containers.h"
#include "src/shapes/shape_set.h"
#include "src/error/error.h"
#include "src/store/term.h"

namespace shacl {

struct Graph;
struct TermStore;
struct Vocabulary;

struct ShapeCompiler {
  std::vector<Shape> shapes;     // position = ShapeId; placeholders until compiled
  std::vector<TermId> worklist;  // registered nodes still to compile, a stack
  const Graph& graph;
  const TermStore& store;
  const Vocabulary& vocabulary;
  rdf::HashMap<TermId, ShapeId> index;  // shape node -> ShapeId

  // Built once per compilation. The triple terms of the store by their three ids (empty
  // when the store holds none), so that reifiers of a triple are found without scanning.
  rdf::HashMap<std::tuple<TermId, TermId, TermId>, TermId> triple_terms;
  // The nodes with sh:parameter (custom components), ascending; computed on first use.
  std::optional<std::vector<TermId>> components;

  ShapeCompiler(const Graph& graph, const TermStore& store, const Vocabulary& vocabulary);
};

// The ShapeId of `node`, registering it when new: a placeholder shape is appended, the
// node indexed and pushed on the worklist. Any term can be registered, literals included.
ShapeId shape_id_for(ShapeCompiler& compiler, TermId node);

// Compiles the shapes graph held in `store`.
std::expected<ShapeSet, Error> compile_shapes(const Graph& graph, const TermStore& store,
                                              const Vocabulary& vocabulary);

// Registers the candidate shape nodes, compiles the worklist and hands over the set.
std::expected<ShapeSet, Error> compile_shape_graph(ShapeCompiler&& compiler);

}  // namespace shacl
