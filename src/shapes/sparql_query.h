// SPARQL queries in the shapes graph: the PREFIX prologue of a query node, parsing with it,
// and preparing sh:select / sh:ask nodes (with "$PATH" replaced by the shape's path).
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/sparql/algebra/algebra.h"
#include "src/shapes/compiler.h"
#include "src/error/error.h"
#include "src/store/term.h"

namespace shacl {

// A query parsed into the engine's algebra, its prologue applied. Immutable; a run works on
// rewritten copies.
struct SparqlQuery {
  rdf::sparql::Query algebra;
};

// One line of a prologue: the sh:declare node it comes from and its byte range in the text.
struct PrologueDeclaration {
  TermId node = 0;
  size_t begin = 0;
  size_t end = 0;
};

// The "PREFIX {}: <{}>\n" lines of the declarations that `node` reaches through
// sh:prefixes and owl:imports (or, when it has no sh:prefixes, of every sh:ShapesGraph
// node). Never fails; unusable declarations are skipped. When `declarations` is given, it
// receives one entry per line written.
std::string sparql_prologue(TermId node, const Graph& graph, const TermStore& store,
                            const Vocabulary& vocabulary,
                            std::vector<PrologueDeclaration>* declarations = nullptr);

// Parses prologue + query (no base IRI). A syntax error is an Error of kind Sparql with the
// parser's own text.
std::expected<std::shared_ptr<const SparqlQuery>, Error> parse_sparql_query(
    std::string_view prologue, std::string_view query);

// One "$PATH" of a written query and what replaced it: its offset in the written text, the
// length it had there and the length of its replacement.
struct TextReplacement {
  size_t written_at = 0;
  size_t written_length = 0;
  size_t length = 0;
};

// A query text of the shapes graph: the node that holds it, the text as written there, and
// the text to parse (the written one after its "$PATH" replacements).
struct ShapesQueryText {
  TermId holder = 0;
  std::string_view written;
  std::string text;
  std::vector<TextReplacement> replacements;
};

// Parses the query with the prologue of its holder. A syntax error is an Error of kind Sparql
// that names the holder and gives line and column within the written text ("query on <node>:
// line 3, column 14: ..."), or, when a prefix declaration breaks the prologue, names that
// sh:declare node ("invalid prefix declaration _:b2: ...").
std::expected<std::shared_ptr<const SparqlQuery>, Error> parse_shapes_query(
    const ShapesQueryText& query, const Graph& graph, const TermStore& store,
    const Vocabulary& vocabulary);

// The query text of `holder` as written, with every "$PATH" replaced by `path_text` when
// `path_text` is given.
ShapesQueryText shapes_query_text(TermId holder, std::string_view written,
                                  std::optional<std::string_view> path_text);

// True for a CONSTRUCT query.
bool is_construct_query(const SparqlQuery& query);

// The query of node `query_node` (sh:select, else sh:ask) with its messages and severity.
// When `path` is given, every "$PATH" in the text becomes its SPARQL path text.
std::expected<PreparedQuery, Error> prepare_sparql(const ShapeCompiler& compiler, TermId query_node,
                                                   const Path* path);

}  // namespace shacl
