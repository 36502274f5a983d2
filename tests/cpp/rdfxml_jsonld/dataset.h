// Test helpers: statements collected from a parser as quads, their text form,
// the suites' folder and file reading.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/io/statement.h"
#include "lib/term/isomorphism.h"
#include "lib/term/rdf_term.h"

namespace rdf::testing {

using Quad = RdfQuad;
using Dataset = std::vector<RdfQuad>;

// A parser over a whole text, as the syntaxes offer it.
using TextParser = std::function<std::expected<void, io::SyntaxError>(
    std::string_view text, std::string_view base, io::StatementSink sink)>;

// Runs a parser and collects its statements.
std::expected<Dataset, std::string> collect(const TextParser& parse, std::string_view text,
                                            std::string_view base);

// The statements as sorted N-Quads lines (for messages).
std::string dataset_text(const Dataset& dataset);

// The triples of the default graph, for the writers.
std::vector<RdfTriple> triples_of(const Dataset& dataset);
Dataset as_dataset(const std::vector<RdfTriple>& triples);

// Reads a file whole; empty optional when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

// The W3C suites' folder (SHACL_TESTSUITES_DIR in the environment overrides the build's).
std::filesystem::path suites_dir();

// Expected failures of a suite: "test-id reason" lines of a file beside the tests.
std::map<std::string, std::string> expected_failures(const std::string& file_name);

}  // namespace rdf::testing
