// Preparing sh:select / sh:ask nodes: the PREFIX prologue, "$PATH", messages and severity.
#include "src/shapes/sparql_query.h"

#include "lib/util/hash_containers.h"
#include "lib/util/str_cat.h"
#include "src/shapes/compile_steps.h"
#include "src/store/graph.h"
#include "src/store/interner.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"

namespace shacl {

// The parse text is built piece by piece, and one TextReplacement is recorded per "$PATH" in
// ascending written offset, which is the order written_offset in parse_shapes_query needs to map
// error offsets back. For example, written "{ $this $PATH ?v }" with path "<p>" gives the
// replacement {8, 5, 3} and the text "{ $this <p> ?v }". Without `path_text`, every "$PATH" stays
// in the text as written and no replacement is recorded.
ShapesQueryText shapes_query_text(TermId holder, std::string_view written,
                                  std::optional<std::string_view> path_text) {
  constexpr std::string_view PATH = "$PATH";
  ShapesQueryText out{holder, written, {}, {}};
  size_t start = 0;
  if (path_text) {
    for (size_t at = written.find(PATH); at != std::string_view::npos;
         at = written.find(PATH, start)) {
      out.text.append(written.substr(start, at - start));
      out.text.append(*path_text);
      out.replacements.push_back(TextReplacement{at, PATH.size(), path_text->size()});
      start = at + PATH.size();
    }
  }
  // This is the tail after the last replaced "$PATH", or the whole written text when nothing was
  // replaced.
  out.text.append(written.substr(start));
  return out;
}

// A depth-first walk over a worklist follows owl:imports from the start nodes. The start nodes are
// the sh:prefixes objects of `node`, or, only when it has none, every subject typed
// sh:ShapesGraph.
std::string sparql_prologue(TermId node, const Graph& graph, const TermStore& store,
                            const Vocabulary& vocabulary,
                            std::vector<PrologueDeclaration>* declarations) {
  const Vocabulary& v = vocabulary;
  std::vector<TermId> worklist = objects(graph, node, v.sh_prefixes);
  if (worklist.empty()) {
    for (const Triple& t : subjects_of(graph, v.rdf_type, v.sh_ShapesGraph)) {
      worklist.push_back(t.subject);
    }
  }
  rdf::HashSet<TermId> visited;
  std::string prologue;
  while (!worklist.empty()) {
    TermId current = worklist.back();
    worklist.pop_back();
    // The visited set lets cycles of owl:imports end, and it writes each node's declarations once.
    if (!visited.insert(current).second) continue;
    for (const Triple& t : objects_of(graph, current, v.owl_imports)) worklist.push_back(t.object);
    for (const Triple& d : objects_of(graph, current, v.sh_declare)) {
      std::optional<TermId> prefix = first_object(graph, d.object, v.sh_prefix);
      std::optional<TermId> ns = first_object(graph, d.object, v.sh_namespace);
      // A declaration without both sh:prefix and sh:namespace is skipped silently, and so is one
      // whose values have no text.
      if (!prefix || !ns) continue;
      std::optional<std::string_view> prefix_text = term_text(store, *prefix);
      std::optional<std::string_view> ns_text = term_text(store, *ns);
      if (!prefix_text || !ns_text) continue;
      // The byte range [begin, end) of this line lets a parse error that falls inside it be
      // reported against this sh:declare node.
      size_t begin = prologue.size();
      rdf::str_append(prologue, "PREFIX ", *prefix_text, ": <", *ns_text, ">\n");
      if (declarations) declarations->push_back({d.object, begin, prologue.size()});
    }
  }
  return prologue;
}

// sh:select wins over sh:ask, so `ask` is true only when sh:select is absent and sh:ask is found.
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
  std::optional<std::string> path_text;
  // The path is turned into SPARQL text only when the query actually contains "$PATH".
  if (path != nullptr && text->find("$PATH") != std::string_view::npos) {
    path_text = path_to_sparql(*path, compiler.store);
  }
  std::expected<std::shared_ptr<const SparqlQuery>, Error> query = parse_shapes_query(
      shapes_query_text(query_node, *text,
                        path_text ? std::optional<std::string_view>(*path_text) : std::nullopt),
      graph, compiler.store, v);
  if (!query) return std::unexpected(std::move(query.error()));
  prepared.query = std::move(*query);
  // Messages and severity are read from the query node itself, not from the shape.
  prepared.messages = objects(graph, query_node, v.sh_message);
  prepared.severity = first_object(graph, query_node, v.sh_severity);
  prepared.node = query_node;
  return prepared;
}

}  // namespace shacl
