// SPARQL queries in the shapes graph: the PREFIX prologue of a query node, parsing with it,
// and preparing sh:select / sh:ask nodes (with "$PATH" replaced by the shape's path).
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "lib/sparql/algebra/algebra.h"
#include "src/model/error.h"
#include "src/model/term.h"
#include "src/shapes/compiler.h"

namespace shacl {

// A query parsed into the engine's algebra, its prologue applied. Immutable; a run works on
// rewritten copies.
struct SparqlQuery {
  rdf::sparql::Query algebra;
};

// The "PREFIX {}: <{}>\n" lines of the declarations that `node` reaches through
// sh:prefixes and owl:imports (or, when it has no sh:prefixes, of every sh:ShapesGraph
// node). Never fails; unusable declarations are skipped.
std::string sparql_prologue(TermId node, const Graph& graph, const TermStore& store,
                            const Vocabulary& vocabulary);

// Parses prologue + query (no base IRI). A syntax error is an Error of kind Sparql with the
// parser's own text.
std::expected<std::shared_ptr<const SparqlQuery>, Error> parse_sparql_query(
    std::string_view prologue, std::string_view query);

// True for a CONSTRUCT query.
bool is_construct_query(const SparqlQuery& query);

// The query of node `query_node` (sh:select, else sh:ask) with its messages and severity.
// When `path` is given, every "$PATH" in the text becomes its SPARQL path text.
std::expected<PreparedQuery, Error> prepare_sparql(const ShapeCompiler& compiler, TermId query_node,
                                                   const Path* path);

}  // namespace shacl
