// Reading a property path from the shapes graph, bounded in depth and in size.
#include <string>

#include "lib/util/str_cat.h"
#include "src/path/path.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/node_name.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"

namespace shacl {

namespace {

// Every error made while reading a path is an invalid-shapes error.
Error invalid(std::string message) { return Error::invalid_shapes(std::move(message)); }

Error err_alternative_not_list() { return invalid("sh:alternativePath is not a well-formed list"); }
Error err_blank_node_not_path() { return invalid("blank node is not a valid property path"); }

// What one top-level read shares: the graph and a count of the nodes read so far.
struct Reader {
  const Graph& graph;
  const TermStore& store;
  const Vocabulary& vocabulary;
  TermId top;  // the node the read started from, named when the path is too large
  // Shared through the reference across all recursion of one top-level read, so it counts every
  // node visit on every branch, with shared nodes counted once per use.
  uint32_t nodes = 0;
};

// Declared ahead because read_members and read_unary recurse back into it.
std::expected<Path, Error> read_path(Reader& r, TermId node, uint32_t depth);

// Members sit one level below their parent. The first failing member's error is returned and later
// members are not read.
std::expected<std::vector<Path>, Error> read_members(Reader& r, std::span<const TermId> members,
                                                     uint32_t parent_depth) {
  std::vector<Path> paths;
  paths.reserve(members.size());
  for (TermId member : members) {
    std::expected<Path, Error> p = read_path(r, member, parent_depth + 1);
    if (!p) return std::unexpected(std::move(p.error()));
    paths.push_back(std::move(*p));
  }
  return paths;
}

// The inner path is one level deeper; its error is passed on unchanged.
std::expected<Path, Error> read_unary(Reader& r, PathKind kind, TermId inner, uint32_t depth) {
  std::expected<Path, Error> p = read_path(r, inner, depth + 1);
  if (!p) return p;
  return Path::unary(kind, std::move(*p));
}

std::expected<Path, Error> read_path(Reader& r, TermId node, uint32_t depth) {
  // Depth is checked before the count, so a node that is too deep is not counted. Example: a chain
  // of 65 nested sh:inversePath nodes puts the last at level 65, past the limit of 64.
  if (depth > PATH_MAX_DEPTH) return std::unexpected(invalid("property path nested too deeply"));
  // A structure that shares nodes is read once per use; the count keeps that bounded.
  if (++r.nodes > PATH_MAX_NODES) {
    return std::unexpected(
        invalid(rdf::str_cat("property path ", shapes_node_name(r.graph, r.store, r.top),
                             " has more than ", PATH_MAX_NODES, " steps")));
  }
  // An IRI is a predicate path. Anything neither IRI nor literal goes on to the checks of its
  // triples below.
  const Term& term = term_record(r.store, node);
  if (term.is_iri()) return Path::predicate(node);
  if (term.is_literal()) {
    return std::unexpected(invalid("a literal is not a valid property path"));
  }
  const Vocabulary& v = r.vocabulary;
  // A node with rdf:first is itself the list of a sequence. This check comes before the sh: keys,
  // so such a node is read as a sequence whatever other keys it has. A malformed list gives the
  // generic not-a-path error.
  if (first_object(r.graph, node, v.rdf_first)) {
    std::optional<std::vector<TermId>> members = read_list(r.graph, node, v);
    if (!members) return std::unexpected(err_blank_node_not_path());
    if (members->size() < 2) {
      return std::unexpected(invalid("a sequence path needs at least two steps"));
    }
    std::expected<std::vector<Path>, Error> steps = read_members(r, *members, depth);
    if (!steps) return std::unexpected(std::move(steps.error()));
    return Path::sequence(std::move(*steps));
  }
  // Only the first object of each key is used, and the order of these checks decides which form
  // wins when a node has several keys.
  if (std::optional<TermId> inner = first_object(r.graph, node, v.sh_inversePath)) {
    return read_unary(r, PathKind::Inverse, *inner, depth);
  }
  // Unlike a sequence, an alternative's list is the object of sh:alternativePath, not the node
  // itself.
  if (std::optional<TermId> list = first_object(r.graph, node, v.sh_alternativePath)) {
    std::optional<std::vector<TermId>> members = read_list(r.graph, *list, v);
    if (!members) return std::unexpected(err_alternative_not_list());
    if (members->size() < 2) {
      return std::unexpected(invalid("sh:alternativePath needs at least two alternatives"));
    }
    std::expected<std::vector<Path>, Error> branches = read_members(r, *members, depth);
    if (!branches) return std::unexpected(std::move(branches.error()));
    return Path::alternative(std::move(*branches));
  }
  if (std::optional<TermId> inner = first_object(r.graph, node, v.sh_zeroOrMorePath)) {
    return read_unary(r, PathKind::ZeroOrMore, *inner, depth);
  }
  if (std::optional<TermId> inner = first_object(r.graph, node, v.sh_oneOrMorePath)) {
    return read_unary(r, PathKind::OneOrMore, *inner, depth);
  }
  if (std::optional<TermId> inner = first_object(r.graph, node, v.sh_zeroOrOnePath)) {
    return read_unary(r, PathKind::ZeroOrOne, *inner, depth);
  }
  // A blank node that has none of the path keys.
  return std::unexpected(err_blank_node_not_path());
}

}  // namespace

// Each call makes a fresh Reader, so the node count starts at zero and `node` is the one named if
// the path is too large.
std::expected<Path, Error> parse_path(TermId node, const Graph& graph, const TermStore& store,
                                      const Vocabulary& vocabulary, uint32_t depth) {
  Reader r{graph, store, vocabulary, node};
  return read_path(r, node, depth);
}

// Each member goes through parse_path with its own Reader, so the node limit applies to each
// member separately rather than to their total.
std::expected<std::vector<Path>, Error> parse_path_members(std::span<const TermId> members,
                                                           const Graph& graph,
                                                           const TermStore& store,
                                                           const Vocabulary& vocabulary,
                                                           uint32_t parent_depth) {
  std::vector<Path> paths;
  paths.reserve(members.size());
  for (TermId member : members) {
    std::expected<Path, Error> p = parse_path(member, graph, store, vocabulary, parent_depth + 1);
    if (!p) return std::unexpected(std::move(p.error()));
    paths.push_back(std::move(*p));
  }
  return paths;
}

}  // namespace shacl
