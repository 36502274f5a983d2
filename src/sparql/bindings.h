// The values SHACL hands to SPARQL queries and reads back: pre-bound variables, solution rows
// and the name under which the shapes graph is visible to queries.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/term/rdf_term.h"
#include "lib/util/hash_containers.h"

namespace shacl {

// The named graph that holds the shapes graph, and the value of $shapesGraph.
inline constexpr std::string_view SHAPES_GRAPH_IRI = "urn:x-shacl:shapes-graph";

// One pre-bound variable: its name without "?" or "$" (borrowed for the length of a call)
// and its value. Terms of the store come in exported form (blank nodes with exported labels).
struct PreBinding {
  std::string_view name;
  rdf::RdfTerm value;
};

// The value of the first binding named `name`, copied; none when no name matches.
std::optional<rdf::RdfTerm> lookup_binding(std::span<const PreBinding> bindings,
                                           std::string_view name);

// A string hash that also takes string_views, so rows are read without building a string.
struct RowNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return absl::Hash<std::string_view>{}(s); }
};
struct RowNameEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

// One solution: variable name (without "?") -> term, for the bound variables only. The order
// of its entries is not defined; read it by name.
using SolutionRow = rdf::HashMap<std::string, rdf::RdfTerm, RowNameHash, RowNameEq>;

// The term a row binds to `name`; none when unbound.
inline const rdf::RdfTerm* row_binding(const SolutionRow& row, std::string_view name) {
  if (row.empty()) return nullptr;
  auto it = row.find(name);
  return it == row.end() ? nullptr : &it->second;
}

}  // namespace shacl
