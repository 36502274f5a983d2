// Parsing shapes-graph queries with the SPARQL engine's parser, and reporting a syntax error
// where the user wrote it: in the query text of its node, or at a prefix declaration.
#include <cstddef>
#include <span>

#include "lib/sparql/syntax/parser.h"
#include "lib/term/ntriples_text.h"
#include "lib/util/str_cat.h"
#include "src/shapes/sparql_query.h"
#include "src/store/node_name.h"
#include "src/store/term_export.h"
#include "src/store/vocabulary.h"

namespace shacl {

namespace {

// A declaration: an IRI as such, a blank node by the IRI that reaches it and its prefix, as in
// `sh:declare of <http://ex/onto> (prefix "ex")`, since one node often declares several.
std::string declaration_name(const Graph& graph, const TermStore& store,
                             const Vocabulary& vocabulary, TermId declaration) {
  std::string name = shapes_node_name(graph, store, declaration);
  if (!term_record(store, declaration).is_blank()) return name;
  std::optional<TermId> prefix = first_object(graph, declaration, vocabulary.sh_prefix);
  if (std::optional<std::string_view> text = prefix ? term_text(store, *prefix) : std::nullopt) {
    rdf::str_append(name, " (prefix ",
                    ntriples_text(rdf::make_simple_literal(std::string(*text))), ")");
  }
  return name;
}

// The offset in the written text of `offset` in the text after its "$PATH" replacements; an
// offset inside a replacement is the start of the "$PATH" it replaced.
size_t written_offset(std::span<const TextReplacement> replacements, size_t offset) {
  std::ptrdiff_t shift = 0;  // how much longer the replaced text is, up to here
  const auto at_offset = static_cast<std::ptrdiff_t>(offset);
  for (const TextReplacement& r : replacements) {
    // Where the replacement starts in the replaced text.
    std::ptrdiff_t at = static_cast<std::ptrdiff_t>(r.written_at) + shift;
    if (at_offset < at) break;
    if (at_offset < at + static_cast<std::ptrdiff_t>(r.length)) return r.written_at;
    shift += static_cast<std::ptrdiff_t>(r.length) - static_cast<std::ptrdiff_t>(r.written_length);
  }
  return static_cast<size_t>(at_offset - shift);
}

}  // namespace

std::expected<std::shared_ptr<const SparqlQuery>, Error> parse_sparql_query(
    std::string_view prologue, std::string_view query) {
  std::string text = rdf::str_cat(prologue, query);
  std::expected<rdf::sparql::Query, rdf::Error> parsed = rdf::sparql::parse_query(text);
  if (!parsed) return std::unexpected(Error::sparql(parsed.error().message()));
  return std::make_shared<const SparqlQuery>(SparqlQuery{std::move(*parsed)});
}

std::expected<std::shared_ptr<const SparqlQuery>, Error> parse_shapes_query(
    const ShapesQueryText& query, const Graph& graph, const TermStore& store,
    const Vocabulary& vocabulary) {
  std::vector<PrologueDeclaration> declarations;
  std::string text = sparql_prologue(query.holder, graph, store, vocabulary, &declarations);
  const size_t prologue_size = text.size();
  text.append(query.text);
  std::expected<rdf::sparql::Query, rdf::Error> parsed = rdf::sparql::parse_query(text);
  if (parsed) return std::make_shared<const SparqlQuery>(SparqlQuery{std::move(*parsed)});
  const rdf::Error& error = parsed.error();
  if (error.offset < prologue_size) {
    for (const PrologueDeclaration& d : declarations) {
      if (error.offset >= d.begin && error.offset < d.end) {
        return std::unexpected(Error::sparql(rdf::str_cat(
            "invalid prefix declaration ", declaration_name(graph, store, vocabulary, d.node),
            ": ", error.detail)));
      }
    }
  }
  size_t offset = error.offset < prologue_size ? 0 : error.offset - prologue_size;
  offset = written_offset(query.replacements, offset);
  return std::unexpected(Error::sparql(
      rdf::str_cat("query on ", shapes_node_name(graph, store, query.holder), ": ",
                   rdf::error_in_text(query.written, offset, error.detail).message())));
}

bool is_construct_query(const SparqlQuery& query) {
  return query.algebra.form == rdf::sparql::QueryForm::Construct;
}

}  // namespace shacl
