// Preparing sh:select / sh:ask nodes: the PREFIX prologue, "$PATH", messages and severity.
#include "src/shapes/sparql_query.h"

#include "absl/container/flat_hash_set.h"
#include "lib/util/str_cat.h"
#include "src/model/graph.h"
#include "src/model/interner.h"
#include "src/model/term_export.h"
#include "src/model/vocabulary.h"
#include "src/shapes/compile_steps.h"

namespace shacl {

namespace {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    out.append(text.substr(start, at - start));
    out.append(to);
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace

std::string sparql_prologue(TermId node, const Graph& graph, const TermStore& store,
                            const Vocabulary& vocabulary) {
  const Vocabulary& v = vocabulary;
  std::vector<TermId> worklist = objects(graph, node, v.sh_prefixes);
  if (worklist.empty()) {
    for (const Triple& t : subjects_of(graph, v.rdf_type, v.sh_ShapesGraph)) {
      worklist.push_back(t.subject);
    }
  }
  absl::flat_hash_set<TermId> visited;
  std::string prologue;
  while (!worklist.empty()) {
    TermId current = worklist.back();
    worklist.pop_back();
    if (!visited.insert(current).second) continue;
    for (const Triple& t : objects_of(graph, current, v.owl_imports)) worklist.push_back(t.object);
    for (const Triple& d : objects_of(graph, current, v.sh_declare)) {
      std::optional<TermId> prefix = first_object(graph, d.object, v.sh_prefix);
      std::optional<TermId> ns = first_object(graph, d.object, v.sh_namespace);
      if (!prefix || !ns) continue;
      std::optional<std::string_view> prefix_text = term_text(store, *prefix);
      std::optional<std::string_view> ns_text = term_text(store, *ns);
      if (!prefix_text || !ns_text) continue;
      rdf::str_append(prologue, "PREFIX ", *prefix_text, ": <", *ns_text, ">\n");
    }
  }
  return prologue;
}

std::expected<PreparedQuery, Error> prepare_sparql(const ShapeCompiler& compiler, TermId query_node,
                                                   const Path* path) {
  const Graph& graph = compiler.graph;
  const Vocabulary& v = compiler.vocabulary;
  PreparedQuery prepared;
  std::optional<TermId> source = first_object(graph, query_node, v.sh_select);
  if (!source) {
    source = first_object(graph, query_node, v.sh_ask);
    prepared.ask = source.has_value();
  }
  if (!source) {
    return std::unexpected(Error::invalid_shapes("sh:sparql needs either sh:select or sh:ask"));
  }
  std::optional<std::string_view> text = term_text(compiler.store, *source);
  if (!text) return std::unexpected(Error::invalid_shapes("SPARQL query is not a string"));
  std::string query_text(*text);
  if (path != nullptr && query_text.find("$PATH") != std::string::npos) {
    query_text = replace_all(query_text, "$PATH", path_to_sparql(*path, compiler.store));
  }
  std::expected<std::shared_ptr<const SparqlQuery>, Error> query =
      parse_sparql_query(sparql_prologue(query_node, graph, compiler.store, v), query_text);
  if (!query) return std::unexpected(std::move(query.error()));
  prepared.query = std::move(*query);
  prepared.messages = objects(graph, query_node, v.sh_message);
  prepared.severity = first_object(graph, query_node, v.sh_severity);
  prepared.node = query_node;
  return prepared;
}

}  // namespace shacl
