// Property paths: the compiled Path tree, reading it from a shapes graph, its SPARQL text,
// and its evaluation over a graph for a batch of focus nodes.
//
//   std::expected<Path, Error> p = parse_path(node, shapes_graph, store, vocabulary, 0);
//   std::string text = path_to_sparql(*p, store);           // "(<http://ex/a>/^<http://ex/b>)"
//   std::vector<PathPair> out;
//   eval_path(*p, {{0, focus0}, {1, focus1}}, data_graph, false, out);  // unsorted, repeats
//
// A Path owns its steps; copying copies the tree. Reading is bounded by PATH_MAX_DEPTH
// levels and PATH_MAX_NODES nodes, so neither a cyclic nor a shared (DAG) structure in the
// shapes graph can blow up the stack, the time or the memory. Evaluation is a pure function
// of its arguments and only reads the graph.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "src/error/error.h"
#include "src/store/term.h"

namespace shacl {

struct Graph;
struct TermStore;
struct Vocabulary;

// The deepest level at which a path node is still read; the top node is at level 0.
inline constexpr uint32_t PATH_MAX_DEPTH = 64;
// The most nodes one compiled path may hold. A path that shares blank-node structure
// (the same list member twice, level after level) would otherwise grow exponentially.
inline constexpr uint32_t PATH_MAX_NODES = 10000;

enum class PathKind : uint8_t {
  Predicate = 0,    // `iri`
  Inverse = 1,      // steps[0]
  Sequence = 2,     // two or more steps, in list order
  Alternative = 3,  // two or more steps, in list order
  ZeroOrMore = 4,   // steps[0]
  OneOrMore = 5,    // steps[0]
  ZeroOrOne = 6,    // steps[0]
};

// A compiled property path: a tagged tree. `iri` is set for Predicate only; the unary
// kinds hold their inner path as the single entry of `steps`.
struct Path {
  PathKind kind = PathKind::Predicate;
  TermId iri = NO_TERM;
  std::vector<Path> steps;

  const Path& inner() const { return steps.front(); }

  static Path predicate(TermId iri) { return Path{PathKind::Predicate, iri, {}}; }
  static Path unary(PathKind kind, Path inner) {
    Path p{kind, NO_TERM, {}};
    p.steps.push_back(std::move(inner));
    return p;
  }
  static Path inverse(Path inner) { return unary(PathKind::Inverse, std::move(inner)); }
  static Path sequence(std::vector<Path> steps) {
    return Path{PathKind::Sequence, NO_TERM, std::move(steps)};
  }
  static Path alternative(std::vector<Path> steps) {
    return Path{PathKind::Alternative, NO_TERM, std::move(steps)};
  }

  friend bool operator==(const Path&, const Path&) = default;
};

// Reads the path whose node is `node` at level `depth` (0 for every top-level call).
// Errors are InvalidShapes errors; the innermost failure is the one returned.
std::expected<Path, Error> parse_path(TermId node, const Graph& graph, const TermStore& store,
                                      const Vocabulary& vocabulary, uint32_t depth);

// Reads each member at `parent_depth` + 1, left to right; the first failure is returned
// and later members are not read.
std::expected<std::vector<Path>, Error> parse_path_members(std::span<const TermId> members,
                                                           const Graph& graph,
                                                           const TermStore& store,
                                                           const Vocabulary& vocabulary,
                                                           uint32_t parent_depth);

// The SPARQL 1.1 property-path text: <iri>, ^p, (a/b), (a|b), (p)*, (p)+, (p)?.
std::string path_to_sparql(const Path& path, const TermStore& store);

// The unit of evaluation: a node reached from the focus node at position `origin` of a batch.
struct PathPair {
  uint32_t origin = 0;
  TermId node = 0;

  friend bool operator==(const PathPair&, const PathPair&) = default;
  friend auto operator<=>(const PathPair&, const PathPair&) = default;
};

// Appends the pairs reached from `inputs` along `path` to `out`, in evaluation order, with
// repeats (the caller sorts and deduplicates). `inverse` walks every predicate step from
// object to subject and sequences from their last step; top-level calls pass false.
void eval_path(const Path& path, std::span<const PathPair> inputs, const Graph& graph, bool inverse,
               std::vector<PathPair>& out);

// Appends every pair reachable from `inputs` in one or more steps of `inner`, each once,
// breadth first.
void eval_path_closure(const Path& inner, std::span<const PathPair> inputs, const Graph& graph,
                       bool inverse, std::vector<PathPair>& out);

}  // namespace shacl
