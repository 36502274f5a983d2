// Test helpers: a dataset of quads collected from a parser, its text form, and
// comparison up to blank-node isomorphism.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/io/statement.h"
#include "lib/term/rdf_term.h"

namespace rdf::testing {

struct Quad {
  RdfTerm subject, predicate, object;
  std::optional<RdfTerm> graph;
};

using Dataset = std::vector<Quad>;

// A parser over a whole text, as the syntaxes offer it.
using TextParser = std::function<std::expected<void, io::SyntaxError>(
    std::string_view text, std::string_view base, io::StatementSink sink)>;

// Runs a parser and collects its statements.
std::expected<Dataset, std::string> collect(const TextParser& parse, std::string_view text,
                                            std::string_view base);

// N-Triples-like text of a term and of a quad (for messages and comparisons).
std::string term_text(const RdfTerm& term);
std::string quad_text(const Quad& quad);
std::string dataset_text(const Dataset& dataset);

// Equal up to a bijection of blank nodes (duplicates are ignored).
bool isomorphic(const Dataset& a, const Dataset& b);

// The triples of the default graph, for the writers.
std::vector<RdfTriple> triples_of(const Dataset& dataset);

// Reads a file whole; empty optional when it cannot be read.
std::optional<std::string> read_file(const std::string& path);

}  // namespace rdf::testing
